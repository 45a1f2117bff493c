// PanelReader.cpp - the panel resource reader (PanelReader.h).
//
// Invariants:
// - Elements are handled as they are read. A widget is made at its start
//   tag, with its parent, then gets its properties and children; at its end
//   tag it goes into its parent's layout or becomes its main window's menu
//   bar or central widget. That is the order of Designer's loader, so the
//   focus chain (the order of creation) and the layouts come out the same.
// - What may refer forward (the actions of menus and menu bars, buddies,
//   tab stops) is kept and resolved once the whole file has been read.
// - Every widget and action has its parent from its creation on, so
//   deleting the top-level widget deletes everything. A nested layout has
//   no parent until it is added to its layout; until then its reader owns
//   it and deletes it when the load fails.
// - A fault raises an error on the stream, which ends every loop: the first
//   fault is the one reported, and the load fails as a whole.
#include "PanelReader.h"

#include "QmChart.h"
#include "QmLed.h"
#include "QmRing.h"
#include "QmTimer.h"
#include "Translation.h"
#include "platform/panel/PanelVocabulary.h"

#include <QAction>
#include <QFile>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QXmlStreamReader>

#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

template <typename T> QWidget *makeWidget(QWidget *parent) {
    return new T(parent);
}

// Designer's "Line" is a sunken QFrame; its orientation picks the shape.
QWidget *makeLine(QWidget *parent) {
    auto *line = new QFrame(parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
}

bool isLine(const QObject *object) {
    return qstrcmp(object->metaObject()->className(), "QFrame") == 0;
}

struct WidgetClass {
    const char *name;
    QWidget *(*make)(QWidget *parent);
};

// One maker for each class of the panel vocabulary, in its order.
constexpr WidgetClass widgetClasses[] = {
    {"QMainWindow", makeWidget<QMainWindow>},
    {"QWidget", makeWidget<QWidget>},
    {"QMenuBar", makeWidget<QMenuBar>},
    {"QMenu", makeWidget<QMenu>},
    {"QGroupBox", makeWidget<QGroupBox>},
    {"QLabel", makeWidget<QLabel>},
    {"QLineEdit", makeWidget<QLineEdit>},
    {"QPushButton", makeWidget<QPushButton>},
    {"QPlainTextEdit", makeWidget<QPlainTextEdit>},
    {"Line", makeLine},
    {"QmLed", makeWidget<QmLed>},
    {"QmChart", makeWidget<QmChart>},
    {"QmTimer", makeWidget<QmTimer>},
    {"QmRing", makeWidget<QmRing>},
};

constexpr bool makesTheVocabulary() {
    if (std::size(widgetClasses) != std::size(panelvocab::kWidgetClasses))
        return false;
    for (size_t i = 0; i < std::size(widgetClasses); ++i)
        if (std::string_view(widgetClasses[i].name) != panelvocab::kWidgetClasses[i].name)
            return false;
    return true;
}
static_assert(makesTheVocabulary(), "the reader builds exactly the classes of PanelVocabulary.h");

// A widget's own layout is made on it, a nested one without a parent.
template <typename T> QLayout *makeLayout(QWidget *owner) {
    return owner != nullptr ? new T(owner) : new T();
}

struct LayoutClass {
    const char *name;
    QLayout *(*make)(QWidget *owner);
};

const LayoutClass layoutClasses[] = {
    {"QVBoxLayout", makeLayout<QVBoxLayout>},
    {"QHBoxLayout", makeLayout<QHBoxLayout>},
    {"QGridLayout", makeLayout<QGridLayout>},
    {"QFormLayout", makeLayout<QFormLayout>},
};

template <typename Table> const std::remove_extent_t<Table> *findEntry(const Table &table, QStringView name) {
    for (const auto &entry : table)
        if (name == QLatin1String(entry.name))
            return &entry;
    return nullptr;
}

// Layout properties that are no Qt properties of the layout. Designer's
// loader applies them and also keeps them as dynamic properties.
struct MarginSide {
    const char *name;
    void (QMargins::*set)(int);
};

const MarginSide marginSides[] = {
    {"leftMargin", &QMargins::setLeft},
    {"topMargin", &QMargins::setTop},
    {"rightMargin", &QMargins::setRight},
    {"bottomMargin", &QMargins::setBottom},
};

struct GridSpacing {
    const char *name;
    void (QGridLayout::*set)(int);
};

const GridSpacing gridSpacings[] = {
    {"horizontalSpacing", &QGridLayout::setHorizontalSpacing},
    {"verticalSpacing", &QGridLayout::setVerticalSpacing},
};

// Where a layout item goes: its cell in a grid or form layout; a box
// layout takes its items in order.
struct Cell {
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    Qt::Alignment alignment;
};

class Reader {
  public:
    Reader(QIODevice *device, QWidget *parent) : xml_(device), parent_(parent) {}

    // The top-level widget (the caller owns it), or nullptr with error().
    QWidget *build();
    QString error() const {
        return QStringLiteral("line %1, column %2: %3")
            .arg(xml_.lineNumber())
            .arg(xml_.columnNumber())
            .arg(xml_.errorString());
    }

  private:
    using ValueParser = QVariant (Reader::*)(const QMetaEnum &enumType);
    struct ValueType {
        const char *name;
        ValueParser parse;
    };
    static const ValueType valueTypes[];

    bool ok() const { return !xml_.hasError(); }
    void fail(const QString &message) {
        if (ok())
            xml_.raiseError(message);
    }
    void unknownElement() { fail(QStringLiteral("unknown element <%1>").arg(xml_.name())); }
    QString attribute(const char *name) const {
        return xml_.attributes().value(QLatin1String(name)).toString();
    }
    bool onlyAttributes(std::initializer_list<const char *> names);
    int intAttribute(const char *name, int fallback);
    void readEmpty();

    void readUi();
    void readCustomWidgets();
    void readTabStops();
    QWidget *makeWidgetElement(QWidget *parent);
    void readWidgetBody(QWidget *widget);
    void readChildWidget(QWidget *parent);
    void readAction(QWidget *parent);
    QLayout *readLayout(QWidget *owner, bool onOwner);
    void readItem(QLayout *layout, QWidget *owner);
    void place(QLayout *into, const Cell &cell, QWidget *widget, QLayout *layout, QSpacerItem *spacer);
    QSpacerItem *readSpacer();
    void readProperty(QObject *target);
    void readLayoutProperty(QLayout *layout);
    void setProperty(QObject *target, const QByteArray &name, const QVariant &value, bool dynamic);
    void resolveReferences();

    QVariant readValue(const QMetaEnum &enumType);
    int readInt();
    bool readBool();
    void readInts(std::initializer_list<std::pair<const char *, int *>> fields);
    QVariant readNumber(const QMetaEnum &);
    QVariant readDouble(const QMetaEnum &);
    QVariant readString(const QMetaEnum &);
    QVariant readCString(const QMetaEnum &);
    QVariant readBoolValue(const QMetaEnum &);
    QVariant readRect(const QMetaEnum &);
    QVariant readSize(const QMetaEnum &);
    QVariant readEnum(const QMetaEnum &enumType);
    QVariant readSet(const QMetaEnum &enumType);
    QVariant readColor(const QMetaEnum &);
    QVariant readFont(const QMetaEnum &);
    QVariant readSizePolicy(const QMetaEnum &);

    QXmlStreamReader xml_;
    QWidget *parent_;
    QString formClass_;
    std::unique_ptr<QWidget> top_;
    std::map<QString, QAction *> actions_;
    // A widget's <addaction> names, in the order Designer's loader adds them.
    std::vector<std::pair<QWidget *, QStringList>> actionLists_;
    std::vector<std::pair<QLabel *, QString>> buddies_;
    QStringList tabStops_;
};

const Reader::ValueType Reader::valueTypes[] = {
    {"number", &Reader::readNumber},  {"double", &Reader::readDouble},
    {"string", &Reader::readString},  {"cstring", &Reader::readCString},
    {"bool", &Reader::readBoolValue}, {"rect", &Reader::readRect},
    {"size", &Reader::readSize},      {"enum", &Reader::readEnum},
    {"set", &Reader::readSet},        {"color", &Reader::readColor},
    {"font", &Reader::readFont},      {"sizepolicy", &Reader::readSizePolicy},
};

bool Reader::onlyAttributes(std::initializer_list<const char *> names) {
    for (const QXmlStreamAttribute &a : xml_.attributes()) {
        bool known = false;
        for (const char *name : names)
            known = known || a.name() == QLatin1String(name);
        if (!known)
            fail(QStringLiteral("unknown attribute '%1' of <%2>").arg(a.name(), xml_.name()));
    }
    return ok();
}

int Reader::intAttribute(const char *name, int fallback) {
    const QStringView text = xml_.attributes().value(QLatin1String(name));
    if (text.isNull())
        return fallback;
    bool isInt = false;
    const int value = text.toInt(&isInt);
    if (!isInt)
        fail(QStringLiteral("attribute %1=\"%2\" is no number").arg(QLatin1String(name), text));
    return value;
}

void Reader::readEmpty() {
    if (xml_.readNextStartElement())
        unknownElement();
}

QWidget *Reader::build() {
    readUi();
    if (ok())
        resolveReferences();
    while (ok() && !xml_.atEnd())
        xml_.readNext(); // anything after </ui> is an error of its own
    return ok() ? top_.release() : nullptr;
}

void Reader::readUi() {
    if (!xml_.readNextStartElement() || xml_.name() != u"ui") {
        fail(QStringLiteral("no <ui> element: not a panel resource"));
        return;
    }
    if (!onlyAttributes({"version"}))
        return;
    while (xml_.readNextStartElement()) {
        const QStringView tag = xml_.name();
        if (tag == u"class") {
            formClass_ = xml_.readElementText(); // nothing to build: the context of its texts
        } else if (tag == u"widget") {
            if (top_ != nullptr) {
                fail(QStringLiteral("a second top-level <widget>"));
                return;
            }
            top_.reset(makeWidgetElement(parent_));
            if (top_ != nullptr)
                readWidgetBody(top_.get());
        } else if (tag == u"customwidgets") {
            readCustomWidgets();
        } else if (tag == u"tabstops") {
            readTabStops();
        } else if (tag == u"resources" || tag == u"connections") {
            readEmpty();
        } else {
            unknownElement();
        }
    }
    if (ok() && top_ == nullptr)
        fail(QStringLiteral("no top-level <widget>"));
}

// Our own classes are built in; the section only has to name them.
void Reader::readCustomWidgets() {
    while (xml_.readNextStartElement()) {
        if (xml_.name() != u"customwidget") {
            unknownElement();
            return;
        }
        while (xml_.readNextStartElement()) {
            const QStringView tag = xml_.name();
            if (tag == u"class") {
                const QString name = xml_.readElementText();
                if (findEntry(widgetClasses, name) == nullptr)
                    fail(QStringLiteral("unknown custom widget class '%1'").arg(name));
            } else if (tag == u"extends" || tag == u"header") {
                xml_.readElementText();
            } else {
                unknownElement();
            }
        }
    }
}

void Reader::readTabStops() {
    while (xml_.readNextStartElement()) {
        if (xml_.name() != u"tabstop") {
            unknownElement();
            return;
        }
        tabStops_.append(xml_.readElementText());
    }
}

QWidget *Reader::makeWidgetElement(QWidget *parent) {
    if (!onlyAttributes({"class", "name"}))
        return nullptr;
    const QString className = attribute("class");
    const WidgetClass *widgetClass = findEntry(widgetClasses, className);
    if (widgetClass == nullptr) {
        fail(QStringLiteral("unknown widget class '%1'").arg(className));
        return nullptr;
    }
    QWidget *widget = widgetClass->make(parent);
    widget->setObjectName(attribute("name"));
    return widget;
}

void Reader::readWidgetBody(QWidget *widget) {
    QStringList actionNames;
    while (xml_.readNextStartElement()) {
        const QStringView tag = xml_.name();
        if (tag == u"property") {
            readProperty(widget);
        } else if (tag == u"widget") {
            readChildWidget(widget);
        } else if (tag == u"layout") {
            if (widget->layout() != nullptr)
                fail(QStringLiteral("a second <layout> on '%1'").arg(widget->objectName()));
            else
                readLayout(widget, true);
        } else if (tag == u"action") {
            readAction(widget);
        } else if (tag == u"addaction" && onlyAttributes({"name"})) {
            actionNames.append(attribute("name"));
            readEmpty();
        } else {
            unknownElement();
        }
    }
    if (!actionNames.isEmpty())
        actionLists_.emplace_back(widget, actionNames);
}

void Reader::readChildWidget(QWidget *parent) {
    QWidget *child = makeWidgetElement(parent);
    if (child == nullptr)
        return;
    readWidgetBody(child);
    auto *window = qobject_cast<QMainWindow *>(parent);
    if (window == nullptr || !ok())
        return;
    if (auto *bar = qobject_cast<QMenuBar *>(child))
        window->setMenuBar(bar);
    else if (window->centralWidget() == nullptr)
        window->setCentralWidget(child);
    else
        fail(QStringLiteral("a second central widget '%1'").arg(child->objectName()));
}

void Reader::readAction(QWidget *parent) {
    if (!onlyAttributes({"name"}))
        return;
    const QString name = attribute("name");
    if (actions_.count(name) != 0) {
        fail(QStringLiteral("a second action '%1'").arg(name));
        return;
    }
    auto *action = new QAction(parent);
    action->setObjectName(name);
    actions_.emplace(name, action);
    while (xml_.readNextStartElement()) {
        if (xml_.name() == u"property")
            readProperty(action);
        else
            unknownElement();
    }
}

QLayout *Reader::readLayout(QWidget *owner, bool onOwner) {
    if (!onlyAttributes({"class", "name", "stretch"}))
        return nullptr;
    const QString className = attribute("class");
    const LayoutClass *layoutClass = findEntry(layoutClasses, className);
    if (layoutClass == nullptr) {
        fail(QStringLiteral("unknown layout class '%1'").arg(className));
        return nullptr;
    }
    const QString stretch = attribute("stretch");
    QLayout *layout = layoutClass->make(onOwner ? owner : nullptr);
    layout->setObjectName(attribute("name"));
    // Designer's loader fixes the margins that the style gives at this point;
    // a plain QWidget inside another widget (not a main window's central
    // widget) stands for a bare layout: its margins are 0.
    const bool layoutWidget = onOwner && qstrcmp(owner->metaObject()->className(), "QWidget") == 0 &&
                              owner->parentWidget() != nullptr &&
                              qobject_cast<QMainWindow *>(owner->parentWidget()) == nullptr;
    layout->setContentsMargins(layoutWidget ? QMargins() : layout->contentsMargins());

    while (xml_.readNextStartElement()) {
        const QStringView tag = xml_.name();
        if (tag == u"property")
            readLayoutProperty(layout);
        else if (tag == u"item")
            readItem(layout, owner);
        else
            unknownElement();
    }
    if (!stretch.isEmpty() && ok()) {
        auto *box = qobject_cast<QBoxLayout *>(layout);
        const QStringList values = stretch.split(QLatin1Char(','));
        if (box == nullptr || values.size() > box->count())
            fail(
                QStringLiteral("stretch \"%1\" does not fit layout '%2'").arg(stretch, layout->objectName()));
        for (qsizetype i = 0; i < values.size() && ok(); ++i) {
            bool isInt = false;
            const int value = values[i].toInt(&isInt);
            if (!isInt || value < 0)
                fail(QStringLiteral("stretch \"%1\" is no list of numbers").arg(stretch));
            else
                box->setStretch(static_cast<int>(i), value);
        }
    }
    return layout;
}

void Reader::readItem(QLayout *layout, QWidget *owner) {
    if (!onlyAttributes({"row", "column", "rowspan", "colspan", "alignment"}))
        return;
    Cell cell;
    cell.row = intAttribute("row", 0);
    cell.column = intAttribute("column", 0);
    cell.rowSpan = intAttribute("rowspan", 1);
    cell.columnSpan = intAttribute("colspan", 1);
    const QString alignment = attribute("alignment");
    if (!alignment.isEmpty()) {
        bool known = false;
        cell.alignment =
            Qt::Alignment(QMetaEnum::fromType<Qt::Alignment>().keysToValue(alignment.toLatin1(), &known));
        if (!known)
            fail(QStringLiteral("unknown alignment \"%1\"").arg(alignment));
    }
    if (!ok())
        return;
    if (!xml_.readNextStartElement()) {
        fail(QStringLiteral("an empty layout <item>"));
        return;
    }
    const QStringView tag = xml_.name();
    if (tag != u"widget" && cell.alignment != Qt::Alignment())
        fail(QStringLiteral("an alignment on a layout item that holds no widget"));
    if (tag == u"widget") {
        QWidget *widget = makeWidgetElement(owner);
        if (widget != nullptr)
            readWidgetBody(widget);
        if (ok())
            place(layout, cell, widget, nullptr, nullptr);
    } else if (tag == u"layout") {
        std::unique_ptr<QLayout> nested(readLayout(owner, false));
        if (ok())
            place(layout, cell, nullptr, nested.release(), nullptr);
    } else if (tag == u"spacer") {
        std::unique_ptr<QSpacerItem> spacer(readSpacer());
        if (ok())
            place(layout, cell, nullptr, nullptr, spacer.release());
    } else {
        unknownElement();
    }
    readEmpty(); // one thing per item
}

// Adds one item (exactly one of widget, layout, spacer) through the
// layout's own functions, which also parent what they take.
void Reader::place(QLayout *into, const Cell &cell, QWidget *widget, QLayout *layout, QSpacerItem *spacer) {
    if (auto *grid = qobject_cast<QGridLayout *>(into)) {
        if (widget != nullptr)
            grid->addWidget(widget, cell.row, cell.column, cell.rowSpan, cell.columnSpan, cell.alignment);
        else if (layout != nullptr)
            grid->addLayout(layout, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
        else
            grid->addItem(spacer, cell.row, cell.column, cell.rowSpan, cell.columnSpan);
    } else if (auto *form = qobject_cast<QFormLayout *>(into)) {
        const QFormLayout::ItemRole role = cell.columnSpan > 1 ? QFormLayout::SpanningRole
                                           : cell.column == 0  ? QFormLayout::LabelRole
                                                               : QFormLayout::FieldRole;
        if (form->itemAt(cell.row, role) != nullptr) {
            delete layout;
            delete spacer;
            fail(QStringLiteral("two items in row %1 of form layout '%2'")
                     .arg(cell.row)
                     .arg(form->objectName()));
            return;
        }
        if (widget != nullptr)
            form->setWidget(cell.row, role, widget);
        else if (layout != nullptr)
            form->setLayout(cell.row, role, layout);
        else
            form->setItem(cell.row, role, spacer);
        if (cell.alignment != Qt::Alignment())
            form->itemAt(cell.row, role)->setAlignment(cell.alignment);
    } else {
        auto *box = qobject_cast<QBoxLayout *>(into);
        if (widget != nullptr)
            box->addWidget(widget, 0, cell.alignment);
        else if (layout != nullptr)
            box->addLayout(layout);
        else
            box->addItem(spacer);
    }
}

// Designer's spacer: a QSpacerItem of the size hint that expands along its
// orientation (by sizeType, Expanding unless given).
QSpacerItem *Reader::readSpacer() {
    if (!onlyAttributes({"name"}))
        return nullptr;
    QSize size;
    Qt::Orientation orientation = Qt::Horizontal;
    QSizePolicy::Policy sizeType = QSizePolicy::Expanding;
    while (xml_.readNextStartElement() && ok()) {
        if (xml_.name() != u"property" || !onlyAttributes({"name", "stdset"})) {
            unknownElement();
            break;
        }
        const QString name = attribute("name");
        if (name == u"sizeHint")
            size = readValue(QMetaEnum()).toSize();
        else if (name == u"orientation")
            orientation = Qt::Orientation(readValue(QMetaEnum::fromType<Qt::Orientation>()).toInt());
        else if (name == u"sizeType")
            sizeType = QSizePolicy::Policy(readValue(QMetaEnum::fromType<QSizePolicy::Policy>()).toInt());
        else
            fail(QStringLiteral("unknown spacer property '%1'").arg(name));
    }
    if (!ok())
        return nullptr;
    if (orientation == Qt::Vertical)
        return new QSpacerItem(size.width(), size.height(), QSizePolicy::Minimum, sizeType);
    return new QSpacerItem(size.width(), size.height(), sizeType, QSizePolicy::Minimum);
}

void Reader::readProperty(QObject *target) {
    if (!onlyAttributes({"name", "stdset"}))
        return;
    const QByteArray name = attribute("name").toUtf8();
    const bool dynamic = attribute("stdset") == u"0";
    const bool lineShape = isLine(target) && name == "orientation";
    QMetaEnum enumType;
    if (lineShape) {
        enumType = QMetaEnum::fromType<Qt::Orientation>();
    } else {
        const int index = target->metaObject()->indexOfProperty(name);
        if (index >= 0)
            enumType = target->metaObject()->property(index).enumerator();
    }
    const QVariant value = readValue(enumType);
    if (!ok())
        return;

    auto *widget = qobject_cast<QWidget *>(target);
    auto *label = qobject_cast<QLabel *>(target);
    if (widget != nullptr && widget == top_.get() && name == "geometry") {
        // As with Designer's loader, a panel takes the size; the window system places it.
        if (value.typeId() != QMetaType::QRect)
            fail(QStringLiteral("geometry is no <rect>"));
        widget->resize(value.toRect().size());
    } else if (label != nullptr && name == "buddy") {
        buddies_.emplace_back(label, value.toString()); // may name a widget further down
    } else if (lineShape) {
        target->setProperty("frameShape", value.toInt() == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    } else {
        setProperty(target, name, value, dynamic);
    }
}

void Reader::readLayoutProperty(QLayout *layout) {
    if (!onlyAttributes({"name", "stdset"}))
        return;
    const QByteArray name = attribute("name").toUtf8();
    const MarginSide *side = findEntry(marginSides, QString::fromUtf8(name));
    const GridSpacing *spacing = findEntry(gridSpacings, QString::fromUtf8(name));
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (side == nullptr && (spacing == nullptr || grid == nullptr)) {
        readProperty(layout);
        return;
    }
    const QVariant value = readValue(QMetaEnum());
    if (ok() && value.typeId() != QMetaType::Int)
        fail(QStringLiteral("layout property '%1' is no <number>").arg(QString::fromUtf8(name)));
    if (!ok())
        return;
    if (side != nullptr) {
        QMargins margins = layout->contentsMargins();
        (margins.*side->set)(value.toInt());
        layout->setContentsMargins(margins);
    } else {
        (grid->*spacing->set)(value.toInt());
    }
    setProperty(layout, name, value, true);
}

void Reader::setProperty(QObject *target, const QByteArray &name, const QVariant &value, bool dynamic) {
    const bool known = target->metaObject()->indexOfProperty(name) >= 0;
    if (!known && !dynamic) {
        fail(QStringLiteral("unknown property '%1' of %2")
                 .arg(QString::fromUtf8(name), QLatin1String(target->metaObject()->className())));
        return;
    }
    // A dynamic property always answers false.
    if (!target->setProperty(name, value) && known)
        fail(QStringLiteral("property '%1' cannot take the value %2")
                 .arg(QString::fromUtf8(name), value.toString()));
}

void Reader::resolveReferences() {
    for (const auto &[widget, names] : actionLists_) {
        for (const QString &name : names) {
            auto action = actions_.find(name);
            if (name == u"separator") {
                auto *separator = new QAction(widget);
                separator->setSeparator(true);
                widget->addAction(separator);
            } else if (action != actions_.end()) {
                widget->addAction(action->second);
            } else if (auto *menu = widget->findChild<QMenu *>(name)) {
                widget->addAction(menu->menuAction());
            } else {
                fail(QStringLiteral("<addaction> of '%1' names no action or menu '%2'")
                         .arg(widget->objectName(), name));
                return;
            }
        }
    }
    QWidgetList tabOrder;
    for (const QString &name : std::as_const(tabStops_)) {
        QWidget *widget = top_->findChild<QWidget *>(name);
        if (widget == nullptr) {
            fail(QStringLiteral("<tabstop> names no widget '%1'").arg(name));
            return;
        }
        tabOrder.append(widget);
    }
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    for (const auto &[label, name] : buddies_) {
        QWidget *buddy = top_->findChild<QWidget *>(name);
        if (buddy == nullptr) {
            fail(QStringLiteral("the buddy of '%1' names no widget '%2'").arg(label->objectName(), name));
            return;
        }
        label->setBuddy(buddy);
    }
}

// The one value element of a <property>. enumType is the property's
// enumeration, for <enum> and <set>.
QVariant Reader::readValue(const QMetaEnum &enumType) {
    if (!xml_.readNextStartElement()) {
        fail(QStringLiteral("a <property> without a value"));
        return {};
    }
    const ValueType *type = findEntry(valueTypes, xml_.name());
    if (type == nullptr) {
        fail(QStringLiteral("unknown property type <%1>").arg(xml_.name()));
        return {};
    }
    const QVariant value = (this->*type->parse)(enumType);
    readEmpty(); // one value per property
    return value;
}

int Reader::readInt() {
    const QString text = xml_.readElementText();
    bool isInt = false;
    const int value = text.toInt(&isInt);
    if (!isInt)
        fail(QStringLiteral("\"%1\" is no number").arg(text));
    return value;
}

bool Reader::readBool() {
    const QString text = xml_.readElementText();
    if (text != u"true" && text != u"false")
        fail(QStringLiteral("\"%1\" is neither true nor false").arg(text));
    return text == u"true";
}

// Integer fields of a compound value, in any order; a missing one is 0.
void Reader::readInts(std::initializer_list<std::pair<const char *, int *>> fields) {
    while (xml_.readNextStartElement()) {
        int *field = nullptr;
        for (const auto &[name, target] : fields)
            if (xml_.name() == QLatin1String(name))
                field = target;
        if (field == nullptr) {
            unknownElement();
            return;
        }
        *field = readInt();
    }
}

QVariant Reader::readNumber(const QMetaEnum &) {
    return readInt();
}

QVariant Reader::readDouble(const QMetaEnum &) {
    const QString text = xml_.readElementText();
    bool isDouble = false;
    const double value = text.toDouble(&isDouble);
    if (!isDouble)
        fail(QStringLiteral("\"%1\" is no number").arg(text));
    return value;
}

// A text in the operator's language (Translation.h), as lupdate takes it
// from the resource: in the form's context, with its comment as the
// disambiguation; notr="true" marks a string that is no text (a callback's
// name, a style sheet).
QVariant Reader::readString(const QMetaEnum &) {
    if (!onlyAttributes({"notr", "comment", "extracomment", "id"}))
        return {};
    const bool text = attribute("notr") != u"true";
    const QString comment = attribute("comment");
    const QString value = xml_.readElementText();
    return text ? Translation_PanelText(formClass_, value, comment) : value;
}

QVariant Reader::readCString(const QMetaEnum &) {
    return xml_.readElementText().toUtf8();
}

QVariant Reader::readBoolValue(const QMetaEnum &) {
    return readBool();
}

QVariant Reader::readRect(const QMetaEnum &) {
    int x = 0, y = 0, width = 0, height = 0;
    readInts({{"x", &x}, {"y", &y}, {"width", &width}, {"height", &height}});
    return QRect(x, y, width, height);
}

QVariant Reader::readSize(const QMetaEnum &) {
    int width = 0, height = 0;
    readInts({{"width", &width}, {"height", &height}});
    return QSize(width, height);
}

QVariant Reader::readEnum(const QMetaEnum &enumType) {
    QString key = xml_.readElementText();
    key.remove(0, key.lastIndexOf(QLatin1Char(':')) + 1); // "Qt::Horizontal" names "Horizontal"
    if (!enumType.isValid()) {
        fail(QStringLiteral("enum value \"%1\" for a property that is no enumeration").arg(key));
        return {};
    }
    bool known = false;
    const int value = enumType.keyToValue(key.toLatin1(), &known);
    if (!known)
        fail(QStringLiteral("unknown enum value \"%1\"").arg(key));
    return value;
}

QVariant Reader::readSet(const QMetaEnum &enumType) {
    const QString keys = xml_.readElementText();
    if (!enumType.isValid()) {
        fail(QStringLiteral("set value \"%1\" for a property that is no set").arg(keys));
        return {};
    }
    bool known = false;
    const int value = enumType.keysToValue(keys.toLatin1(), &known);
    if (!known)
        fail(QStringLiteral("unknown set value \"%1\"").arg(keys));
    return value;
}

QVariant Reader::readColor(const QMetaEnum &) {
    if (!onlyAttributes({"alpha"}))
        return {};
    const int alpha = intAttribute("alpha", 255);
    int red = 0, green = 0, blue = 0;
    readInts({{"red", &red}, {"green", &green}, {"blue", &blue}});
    return QVariant::fromValue(QColor(red, green, blue, alpha));
}

// Only what the resource sets: the rest comes from the widget's parent.
QVariant Reader::readFont(const QMetaEnum &) {
    QFont font;
    while (xml_.readNextStartElement()) {
        const QStringView tag = xml_.name();
        if (tag == u"family")
            font.setFamily(xml_.readElementText());
        else if (tag == u"pointsize")
            font.setPointSize(readInt());
        else if (tag == u"bold")
            font.setBold(readBool());
        else if (tag == u"italic")
            font.setItalic(readBool());
        else if (tag == u"underline")
            font.setUnderline(readBool());
        else
            unknownElement();
    }
    return QVariant::fromValue(font);
}

QVariant Reader::readSizePolicy(const QMetaEnum &) {
    if (!onlyAttributes({"hsizetype", "vsizetype"}))
        return {};
    const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
    QSizePolicy policy;
    bool known = true;
    for (const char *direction : {"hsizetype", "vsizetype"}) {
        const QString key = attribute(direction);
        if (key.isEmpty())
            continue;
        const auto value = QSizePolicy::Policy(policies.keyToValue(key.toLatin1(), &known));
        if (!known) {
            fail(QStringLiteral("unknown size policy \"%1\"").arg(key));
            return {};
        }
        if (qstrcmp(direction, "hsizetype") == 0)
            policy.setHorizontalPolicy(value);
        else
            policy.setVerticalPolicy(value);
    }
    int horizontalStretch = 0, verticalStretch = 0;
    readInts({{"horstretch", &horizontalStretch}, {"verstretch", &verticalStretch}});
    policy.setHorizontalStretch(horizontalStretch);
    policy.setVerticalStretch(verticalStretch);
    return QVariant::fromValue(policy);
}

} // namespace

QWidget *PanelReader_Load(const QString &path, QWidget *parent) {
    // A panel whose file is not there fails without a word, as the program
    // reports nothing when a panel cannot be found.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    Reader reader(&file, parent);
    QWidget *top = reader.build();
    if (top == nullptr)
        qWarning("panel resource %s: %s", qUtf8Printable(path), qUtf8Printable(reader.error()));
    return top;
}
