// manual-pdf.cpp - turns one manual's Markdown source into a PDF with Qt's
// own text layout and PDF output, for the build (docs/CMakeLists.txt).
//
// Usage: qmg2-manual-pdf SOURCE.md OUTPUT.pdf TITLE
// Images are found relative to the source and scaled down to the text
// width. Exit status 0, or 1 with one line on stderr.
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>

#include <cstdio>
#include <utility>
#include <vector>

namespace {

int Fail(const QString &what) {
    std::fprintf(stderr, "qmg2-manual-pdf: %s\n", qPrintable(what));
    return 1;
}

// No image wider than the text: the screenshots are wider than a page.
bool FitImages(QTextDocument &document, qreal maxWidth, QString &missing) {
    std::vector<std::pair<int, int>> spans; // position, length of each image fragment
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                spans.emplace_back(it.fragment().position(), it.fragment().length());
    for (auto [position, length] : spans) {
        QTextCursor cursor(&document);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
        const QImage image = resource.value<QImage>();
        if (image.isNull()) {
            missing = format.name();
            return false;
        }
        const qreal width = qMin<qreal>(image.width(), maxWidth);
        format.setWidth(width);
        format.setHeight(image.height() * width / image.width());
        cursor.setCharFormat(format);
    }
    return true;
}

// One page: its page-high slice of the document, scaled from layout units
// to the writer's dots, and under it "TITLE - page N of M".
void PaintPage(QPainter &painter, QTextDocument &document, int index, int pages, qreal scale,
               const QSizeF &page, qreal footer, const QString &title) {
    painter.save();
    painter.scale(scale, scale);
    painter.translate(0, -index * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, index * page.height(), page.width(), page.height());
    painter.setClipRect(context.clip);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    painter.save();
    painter.scale(scale, scale);
    QFont font = document.defaultFont();
    font.setPixelSize(10); // layout units, like the text above it
    painter.setFont(font);
    painter.drawText(QRectF(0, page.height(), page.width(), footer), Qt::AlignRight | Qt::AlignBottom,
                     QStringLiteral("%1 - page %2 of %3").arg(title).arg(index + 1).arg(pages));
    painter.restore();
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen"); // the build has no display
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return Fail(QStringLiteral("usage: qmg2-manual-pdf SOURCE.md OUTPUT.pdf TITLE"));
    QFile source(args[1]);
    if (!source.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1").arg(args[1]));

    QTextDocument document;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(args[1]).absolutePath() + QLatin1Char('/')));
    document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, args[3]);

    QPdfWriter writer(args[2]);
    writer.setTitle(args[3]);
    writer.setCreator(QStringLiteral("Quillmere Gen2 calibration tool"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));

    // The layout's units are the screen's logical pixels; the writer's are
    // its own dots. Each page shows one page-high slice of the document.
    const qreal dpi = app.primaryScreen() != nullptr ? app.primaryScreen()->logicalDotsPerInchX() : 96.0;
    const qreal scale = writer.resolution() / dpi;
    const QRectF paint = writer.pageLayout().paintRectPixels(writer.resolution());
    const qreal footer = 24; // room for the page number, in layout units
    const QSizeF page(paint.width() / scale, paint.height() / scale - footer);
    QString missing;
    if (!FitImages(document, page.width() * 0.7, missing))
        return Fail(QStringLiteral("image %1 not found").arg(missing));
    document.setPageSize(page);

    QPainter painter;
    if (!painter.begin(&writer))
        return Fail(QStringLiteral("cannot write %1").arg(args[2]));
    const int pages = document.pageCount();
    for (int i = 0; i < pages; i++) {
        if (i > 0)
            writer.newPage();
        PaintPage(painter, document, i, pages, scale, page, footer, args[3]);
    }
    if (!painter.end())
        return Fail(QStringLiteral("cannot write %1").arg(args[2]));
    return 0;
}
