// DocumentQt.cpp - document.h on Qt's PDF writer: the page is laid out with
// QPainter and QTextLayout into a QPdfWriter on a memory buffer, so the text
// is real text in embedded font subsets.
//
// Layout: everything is measured first at a type scale of 1; when the lines
// do not fit one page between the margins, the scale goes down in steps to
// three quarters, and what still does not fit goes on to further pages.
// Every page ends with the document's footer and "Page x of y". The file is
// PDF/A-1b.
#include "platform/document.h"

#include "BundledFonts.h"
#include "LocalePaper.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QStringDecoder>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

namespace {

constexpr int kResolution = 600; // dots per inch of the layout; the PDF itself is vector
constexpr qreal kMarginMm = 20.0;
constexpr qreal kLabelShare = 0.36; // of the content width, for a field's label column

qreal Points(qreal pt) {
    return pt * kResolution / 72.0;
}

// Windows-1252 at 0x80..0x9F (0: unassigned there, shown as U+FFFD); Latin-1 elsewhere.
const char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

QString FromProgramText(const std::string &text) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (utf8.hasError()) {
        s.clear();
        for (const char c : text) {
            const auto byte = static_cast<unsigned char>(c);
            const char16_t high = byte >= 0x80 && byte < 0xA0 ? kCp1252High[byte - 0x80] : 0;
            s += QChar(byte >= 0x80 && byte < 0xA0 ? (high != 0 ? high : 0xFFFD) : byte);
        }
    }
    // One line per field: line ends and other control characters become spaces.
    for (QChar &c : s)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return s;
}

struct Fonts {
    QFont title, heading, label, value, verdict, caption;
};

QFont MakeFont(qreal pointSize, bool bold) {
    QFont font;
    // DejaVu Sans for Latin, Greek, Cyrillic and more, Droid Sans Fallback
    // for Chinese, Japanese and Korean (both are the package's dependencies,
    // and beside the program on Windows); each glyph comes from the first
    // family that has it. Droid Sans Fallback before Noto Sans CJK: Noto
    // draws a Kangxi radical and its ideograph (U+2F65 and U+7530) with one
    // glyph, and the PDF's text then reads back as the radical.
    font.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("Droid Sans Fallback"),
                      QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Arial"),
                      QStringLiteral("Liberation Sans")});
    font.setStyleHint(QFont::SansSerif);
    // No ligatures: "fi" stays two letters, so that a search or an extraction of the text finds the word.
    font.setStyleStrategy(QFont::PreferNoShaping);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

Fonts MakeFonts(qreal scale) {
    return {MakeFont(18 * scale, true),   MakeFont(11.5 * scale, true), MakeFont(9.5 * scale, false),
            MakeFont(9.5 * scale, false), MakeFont(13 * scale, true),   MakeFont(8 * scale, false)};
}

// Lays `text` out in `width` from `origin` (wrapping at word boundaries, or
// anywhere inside a word too long for a line); paints it when `painter` is
// set. Returns the height taken.
qreal Flow(QPainter *painter, QPaintDevice *device, const QString &text, const QFont &font, qreal width,
           QPointF origin, Qt::Alignment align = Qt::AlignLeft) {
    QTextLayout layout(text, font, device);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    if (painter != nullptr)
        layout.draw(painter, origin);
    return y;
}

// Measures (painter null) or paints one line of the document at `y`;
// returns the height it takes (-1 for an unknown kind).
qreal Block(QPainter *painter, QPaintDevice *device, const DocumentLine &line, const Fonts &fonts,
            qreal scale, qreal width, qreal y) {
    const qreal labelWidth = width * kLabelShare;
    const qreal gap = Points(4 * scale);
    const qreal top = y;
    const QPen thin(Qt::black, Points(0.6));
    const QPen thick(Qt::black, Points(1.4));
    const QString label = FromProgramText(line.label);
    const QString text = FromProgramText(line.text);
    switch (line.kind) {
    case DOC_TITLE:
        y += Flow(painter, device, text, fonts.title, width, QPointF(0, y), Qt::AlignHCenter);
        y += 3 * gap;
        break;
    case DOC_HEADING:
        y += 2 * gap;
        y += Flow(painter, device, text, fonts.heading, width, QPointF(0, y));
        y += gap / 2;
        if (painter != nullptr) {
            painter->setPen(thin);
            painter->drawLine(QPointF(0, y), QPointF(width, y));
        }
        y += gap;
        break;
    case DOC_FIELD: {
        const qreal left = Flow(painter, device, label, fonts.label, labelWidth - gap, QPointF(0, y));
        const qreal right =
            Flow(painter, device, text, fonts.value, width - labelWidth, QPointF(labelWidth, y));
        y += qMax(left, right) + gap / 2;
        break;
    }
    case DOC_VERDICT: {
        y += 2 * gap;
        const qreal pad = 2 * gap;
        const qreal inner = width - 2 * pad;
        const qreal left =
            Flow(painter, device, label, fonts.verdict, inner * kLabelShare, QPointF(pad, y + pad));
        const qreal right = Flow(painter, device, text, fonts.verdict, inner * (1 - kLabelShare),
                                 QPointF(pad + inner * kLabelShare, y + pad));
        const qreal height = qMax(left, right) + 2 * pad;
        if (painter != nullptr) {
            painter->setPen(thick);
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(QRectF(0, y, width, height));
        }
        y += height + gap;
        break;
    }
    case DOC_SIGNATURE: {
        y += 9 * gap; // room to sign above the line
        const qreal dateStart = width * 0.66;
        if (painter != nullptr) {
            painter->setPen(thin);
            painter->drawLine(QPointF(0, y), QPointF(dateStart - 3 * gap, y));
            painter->drawLine(QPointF(dateStart, y), QPointF(width, y));
        }
        y += gap / 2;
        const qreal left = Flow(painter, device, label, fonts.caption, dateStart - 4 * gap, QPointF(0, y));
        const qreal right = Flow(painter, device, QStringLiteral("Date"), fonts.caption, width - dateStart,
                                 QPointF(dateStart, y));
        y += qMax(left, right);
        break;
    }
    default:
        return -1;
    }
    return y - top;
}

struct Placed {
    int page;
    qreal y;
};

// Where each line goes: down the page, and onto the next one where it no
// longer fits, a heading together with the line under it. Empty when a
// single line is taller than a page.
std::vector<Placed> Place(QPaintDevice *device, const Document &document, const Fonts &fonts, qreal scale,
                          qreal width, qreal height) {
    std::vector<qreal> heights;
    for (const DocumentLine &line : document.lines)
        heights.push_back(Block(nullptr, device, line, fonts, scale, width, 0));
    std::vector<Placed> placed;
    int page = 0;
    qreal y = 0;
    for (size_t i = 0; i < heights.size(); ++i) {
        qreal needed = heights[i];
        if (document.lines[i].kind == DOC_HEADING && i + 1 < heights.size())
            needed += heights[i + 1];
        if (heights[i] > height)
            return {};
        if (y > 0 && y + needed > height) {
            ++page;
            y = 0;
        }
        placed.push_back({page, y});
        y += heights[i];
    }
    return placed;
}

} // namespace

int RenderPdfDocument(const Document &document, std::string &pdf) {
    pdf.clear();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return -1; // fonts need the GUI application
    RegisterBundledFonts();
    bool letter = false;
    switch (document.paper) {
    case DOC_PAPER_LOCALE:
        letter = LocalePaperIsLetter();
        break;
    case DOC_PAPER_A4:
        break;
    case DOC_PAPER_LETTER:
        letter = true;
        break;
    default:
        return -1;
    }
    for (const DocumentLine &line : document.lines)
        if (line.kind < DOC_TITLE || line.kind > DOC_SIGNATURE)
            return -1;

    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return -1;
    QPdfWriter writer(&buffer);
    // PDF/A-1b: every font embedded, the document's identification and
    // output intent in its metadata, for archives that keep it for decades.
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
    writer.setResolution(kResolution);
    writer.setTitle(FromProgramText(document.title));
    writer.setCreator(FromProgramText(document.creator));
    writer.setPageLayout(
        QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), QPageLayout::Portrait,
                    QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
    const QRect area = writer.pageLayout().paintRectPixels(kResolution);

    // Smaller type first, down to three quarters; what still does not fit
    // goes on to further pages. Every page has its footer.
    qreal scale = 1.0;
    std::vector<Placed> placed;
    qreal footerHeight = 0;
    for (;; scale -= 0.05) {
        const Fonts fonts = MakeFonts(scale);
        footerHeight = QFontMetricsF(fonts.caption, &writer).lineSpacing() + Points(6 * scale);
        placed = Place(&writer, document, fonts, scale, area.width(), area.height() - footerHeight);
        const bool onePage = !placed.empty() && placed.back().page == 0;
        if (onePage || scale < 0.76)
            break;
    }
    if (placed.empty() && !document.lines.empty())
        return -1;
    const int pages = placed.empty() ? 1 : placed.back().page + 1;
    const Fonts fonts = MakeFonts(scale);

    QPainter painter;
    if (!painter.begin(&writer))
        return -1;
    painter.setRenderHint(QPainter::Antialiasing);
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !writer.newPage())
            return -1;
        for (size_t i = 0; i < placed.size(); ++i)
            if (placed[i].page == page)
                Block(&painter, &writer, document.lines[i], fonts, scale, area.width(), placed[i].y);
        const QString pageText = QStringLiteral("Page %1 of %2").arg(page + 1).arg(pages);
        const QString footer = document.footer.empty()
                                   ? pageText
                                   : FromProgramText(document.footer) + QStringLiteral(" \u00B7 ") + pageText;
        Flow(&painter, &writer, footer, fonts.caption, area.width(),
             QPointF(0, area.height() - footerHeight / 2), Qt::AlignRight);
    }
    if (!painter.end())
        return -1;
    buffer.close();
    pdf.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return pdf.empty() ? -1 : 1;
}
