// PanelReader.cpp - a panel's widgets built from what the panel resource
// reader (platform/panel/PanelFile.h) read (PanelReader.h).
//
// Invariants:
// - Elements are built in the file's order. A widget is made with its
//   parent, then gets its properties and children; then it goes into its
//   parent's layout or becomes its main window's menu bar or central
//   widget. That is the order of Designer's loader, so the focus chain (the
//   order of creation) and the layouts come out the same.
// - What may refer forward (the actions of menus and menu bars, buddies,
//   tab stops) is kept and resolved once the whole panel has been built.
// - Every widget and action has its parent from its creation on, so
//   deleting the top-level widget deletes everything. A nested layout has
//   no parent until it is added to its layout; until then its builder owns
//   it and deletes it when the load fails.
// - The first fault is the one reported, and the load fails as a whole.
#include "PanelReader.h"

#include "QmChart.h"
#include "QmLed.h"
#include "QmRing.h"
#include "QmTimer.h"
#include "Translation.h"
#include "platform/panel/PanelFile.h"
#include "platform/panel/PanelVocabulary.h"

#include <QAction>
#include <QColor>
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

template <typename Table>
const std::remove_extent_t<Table> *findEntry(const Table &table, std::string_view name) {
    for (const auto &entry : table)
        if (name == entry.name)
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

using panelfile::Element;
using Kind = panelfile::Element::Kind;
using Type = panelfile::Value::Type;

QString textOf(const std::string &text) {
    return QString::fromStdString(text);
}

// "Qt::Horizontal" names Horizontal.
QByteArray unscoped(const std::string &key) {
    const size_t colon = key.rfind(':');
    return QByteArray::fromStdString(colon == std::string::npos ? key : key.substr(colon + 1));
}

class Builder {
  public:
    Builder(const panelfile::Document &document, QWidget *parent) : document_(document), parent_(parent) {}

    // The top-level widget (the caller owns it), or nullptr with error().
    QWidget *build();
    const std::string &error() const { return error_; }

  private:
    bool ok() const { return error_.empty(); }
    void fail(panelfile::Position at, const QString &what) {
        if (ok())
            error_ = panelfile::FaultAt(at, what.toStdString());
    }

    QWidget *makeWidget(const Element &element, QWidget *parent);
    void buildBody(const Element &element, QWidget *widget);
    void buildChildWidget(const Element &element, QWidget *parent);
    void buildAction(const Element &element, QWidget *parent);
    QLayout *buildLayout(const Element &element, QWidget *owner, bool onOwner);
    void buildItem(const Element &item, QLayout *layout, QWidget *owner);
    void place(const Element &item, QLayout *into, const Cell &cell, QWidget *widget, QLayout *layout,
               QSpacerItem *spacer);
    QSpacerItem *buildSpacer(const Element &element);
    void applyProperty(const Element &property, QObject *target);
    void applyLayoutProperty(const Element &property, QLayout *layout);
    void setProperty(const Element &property, QObject *target, const QVariant &value);
    QVariant valueOf(const Element &property, const QMetaEnum &enumType);
    int enumValue(const Element &property, const QMetaEnum &enumType, bool set);
    void resolveReferences();

    const panelfile::Document &document_;
    QWidget *parent_;
    std::string error_;
    std::unique_ptr<QWidget> top_;
    std::map<std::string, QAction *> actions_;
    // A widget's <addaction> names, in the order Designer's loader adds them.
    std::vector<std::pair<QWidget *, std::vector<const Element *>>> actionLists_;
    std::vector<std::pair<QLabel *, const Element *>> buddies_;
};

QWidget *Builder::build() {
    top_.reset(makeWidget(document_.top, parent_));
    if (top_ != nullptr)
        buildBody(document_.top, top_.get());
    if (ok())
        resolveReferences();
    return ok() ? top_.release() : nullptr;
}

QWidget *Builder::makeWidget(const Element &element, QWidget *parent) {
    const WidgetClass *widgetClass = findEntry(widgetClasses, element.className);
    if (widgetClass == nullptr) { // the reader knows the same classes
        fail(element.at, QStringLiteral("unknown widget class '%1'").arg(textOf(element.className)));
        return nullptr;
    }
    QWidget *widget = widgetClass->make(parent);
    widget->setObjectName(textOf(element.name));
    return widget;
}

void Builder::buildBody(const Element &element, QWidget *widget) {
    std::vector<const Element *> addActions;
    for (const Element &child : element.body) {
        if (!ok())
            return;
        switch (child.kind) {
        case Kind::Property:
            applyProperty(child, widget);
            break;
        case Kind::Widget:
            buildChildWidget(child, widget);
            break;
        case Kind::Layout:
            buildLayout(child, widget, true);
            break;
        case Kind::Action:
            buildAction(child, widget);
            break;
        case Kind::AddAction:
            addActions.push_back(&child);
            break;
        default:
            fail(child.at, QStringLiteral("an element that no widget holds"));
        }
    }
    if (!addActions.empty())
        actionLists_.emplace_back(widget, std::move(addActions));
}

void Builder::buildChildWidget(const Element &element, QWidget *parent) {
    QWidget *child = makeWidget(element, parent);
    if (child == nullptr)
        return;
    buildBody(element, child);
    auto *window = qobject_cast<QMainWindow *>(parent);
    if (window == nullptr || !ok())
        return;
    if (auto *bar = qobject_cast<QMenuBar *>(child))
        window->setMenuBar(bar);
    else if (window->centralWidget() == nullptr)
        window->setCentralWidget(child);
    else
        fail(element.at, QStringLiteral("a second central widget '%1'").arg(child->objectName()));
}

void Builder::buildAction(const Element &element, QWidget *parent) {
    auto *action = new QAction(parent);
    action->setObjectName(textOf(element.name));
    actions_.emplace(element.name, action);
    for (const Element &property : element.body)
        if (ok())
            applyProperty(property, action);
}

QLayout *Builder::buildLayout(const Element &element, QWidget *owner, bool onOwner) {
    const LayoutClass *layoutClass = findEntry(layoutClasses, element.className);
    if (layoutClass == nullptr) {
        fail(element.at, QStringLiteral("unknown layout class '%1'").arg(textOf(element.className)));
        return nullptr;
    }
    QLayout *layout = layoutClass->make(onOwner ? owner : nullptr);
    layout->setObjectName(textOf(element.name));
    // Designer's loader fixes the margins that the style gives at this point;
    // a plain QWidget inside another widget (not a main window's central
    // widget) stands for a bare layout: its margins are 0.
    const bool layoutWidget = onOwner && qstrcmp(owner->metaObject()->className(), "QWidget") == 0 &&
                              owner->parentWidget() != nullptr &&
                              qobject_cast<QMainWindow *>(owner->parentWidget()) == nullptr;
    layout->setContentsMargins(layoutWidget ? QMargins() : layout->contentsMargins());

    for (const Element &child : element.body) {
        if (!ok())
            break;
        if (child.kind == Kind::Property)
            applyLayoutProperty(child, layout);
        else
            buildItem(child, layout, owner);
    }
    if (!element.stretch.empty() && ok()) {
        // The reader has checked that it fits: a box layout, a number for
        // each of its first items.
        auto *box = qobject_cast<QBoxLayout *>(layout);
        const QStringList values = textOf(element.stretch).split(QLatin1Char(','));
        for (qsizetype i = 0; box != nullptr && i < values.size() && i < box->count(); ++i)
            box->setStretch(static_cast<int>(i), values[i].trimmed().toInt());
    }
    return layout;
}

void Builder::buildItem(const Element &item, QLayout *layout, QWidget *owner) {
    Cell cell;
    cell.row = item.row;
    cell.column = item.column;
    cell.rowSpan = item.rowSpan;
    cell.columnSpan = item.columnSpan;
    if (!item.alignment.empty()) {
        bool known = false;
        cell.alignment =
            Qt::Alignment(QMetaEnum::fromType<Qt::Alignment>().keysToValue(item.alignment.c_str(), &known));
        if (!known)
            fail(item.at, QStringLiteral("unknown alignment \"%1\"").arg(textOf(item.alignment)));
    }
    if (!ok() || item.body.empty())
        return;
    const Element &content = item.body.front();
    if (content.kind == Kind::Widget) {
        QWidget *widget = makeWidget(content, owner);
        if (widget != nullptr)
            buildBody(content, widget);
        if (ok())
            place(item, layout, cell, widget, nullptr, nullptr);
    } else if (content.kind == Kind::Layout) {
        std::unique_ptr<QLayout> nested(buildLayout(content, owner, false));
        if (ok())
            place(item, layout, cell, nullptr, nested.release(), nullptr);
    } else {
        std::unique_ptr<QSpacerItem> spacer(buildSpacer(content));
        if (ok())
            place(item, layout, cell, nullptr, nullptr, spacer.release());
    }
}

// Adds one item (exactly one of widget, layout, spacer) through the
// layout's own functions, which also parent what they take.
void Builder::place(const Element &item, QLayout *into, const Cell &cell, QWidget *widget, QLayout *layout,
                    QSpacerItem *spacer) {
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
            fail(item.at, QStringLiteral("two items in row %1 of form layout '%2'")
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
QSpacerItem *Builder::buildSpacer(const Element &element) {
    QSize size;
    Qt::Orientation orientation = Qt::Horizontal;
    QSizePolicy::Policy sizeType = QSizePolicy::Expanding;
    for (const Element &property : element.body) {
        if (property.name == "sizeHint")
            size = valueOf(property, QMetaEnum()).toSize();
        else if (property.name == "orientation")
            orientation = Qt::Orientation(valueOf(property, QMetaEnum::fromType<Qt::Orientation>()).toInt());
        else if (property.name == "sizeType")
            sizeType =
                QSizePolicy::Policy(valueOf(property, QMetaEnum::fromType<QSizePolicy::Policy>()).toInt());
    }
    if (!ok())
        return nullptr;
    if (orientation == Qt::Vertical)
        return new QSpacerItem(size.width(), size.height(), QSizePolicy::Minimum, sizeType);
    return new QSpacerItem(size.width(), size.height(), sizeType, QSizePolicy::Minimum);
}

void Builder::applyProperty(const Element &property, QObject *target) {
    const QByteArray name = QByteArray::fromStdString(property.name);
    const bool lineShape = isLine(target) && name == "orientation";
    QMetaEnum enumType;
    if (lineShape) {
        enumType = QMetaEnum::fromType<Qt::Orientation>();
    } else {
        const int index = target->metaObject()->indexOfProperty(name);
        if (index >= 0)
            enumType = target->metaObject()->property(index).enumerator();
    }
    const QVariant value = valueOf(property, enumType);
    if (!ok())
        return;

    auto *widget = qobject_cast<QWidget *>(target);
    auto *label = qobject_cast<QLabel *>(target);
    if (widget != nullptr && widget == top_.get() && name == "geometry") {
        // As with Designer's loader, a panel takes the size; the window system places it.
        widget->resize(value.toRect().size());
    } else if (label != nullptr && name == "buddy") {
        buddies_.emplace_back(label, &property); // may name a widget further down
    } else if (lineShape) {
        target->setProperty("frameShape", value.toInt() == Qt::Horizontal ? QFrame::HLine : QFrame::VLine);
    } else {
        setProperty(property, target, value);
    }
}

void Builder::applyLayoutProperty(const Element &property, QLayout *layout) {
    const MarginSide *side = findEntry(marginSides, property.name);
    const GridSpacing *spacing = findEntry(gridSpacings, property.name);
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (side == nullptr && (spacing == nullptr || grid == nullptr)) {
        applyProperty(property, layout);
        return;
    }
    const int value = property.value.number; // a <number>: the reader has checked it
    if (side != nullptr) {
        QMargins margins = layout->contentsMargins();
        (margins.*side->set)(value);
        layout->setContentsMargins(margins);
    } else {
        (grid->*spacing->set)(value);
    }
    layout->setProperty(property.name.c_str(), value);
}

void Builder::setProperty(const Element &property, QObject *target, const QVariant &value) {
    const QByteArray name = QByteArray::fromStdString(property.name);
    const bool known = target->metaObject()->indexOfProperty(name) >= 0;
    if (!known && !property.dynamic) {
        fail(property.at,
             QStringLiteral("unknown property '%1' of %2")
                 .arg(QString::fromUtf8(name), QLatin1String(target->metaObject()->className())));
        return;
    }
    // A dynamic property always answers false.
    if (!target->setProperty(name, value) && known)
        fail(property.at, QStringLiteral("property '%1' cannot take the value %2")
                              .arg(QString::fromUtf8(name), value.toString()));
}

int Builder::enumValue(const Element &property, const QMetaEnum &enumType, bool set) {
    const std::string &keys = property.value.text;
    if (!enumType.isValid()) {
        fail(property.at, QStringLiteral("%1 value \"%2\" for a property that is no %3")
                              .arg(set ? QStringLiteral("set") : QStringLiteral("enum"),
                                   set ? textOf(keys) : QString::fromLatin1(unscoped(keys)),
                                   set ? QStringLiteral("set") : QStringLiteral("enumeration")));
        return 0;
    }
    bool known = false;
    const int value =
        set ? enumType.keysToValue(keys.c_str(), &known) : enumType.keyToValue(unscoped(keys), &known);
    if (!known)
        fail(property.at, QStringLiteral("unknown %1 value \"%2\"")
                              .arg(set ? QStringLiteral("set") : QStringLiteral("enum"),
                                   set ? textOf(keys) : QString::fromLatin1(unscoped(keys))));
    return value;
}

// A property's value as Qt holds it. enumType is the property's
// enumeration, for <enum> and <set>.
QVariant Builder::valueOf(const Element &property, const QMetaEnum &enumType) {
    const panelfile::Value &v = property.value;
    switch (v.type) {
    case Type::Number:
        return v.number;
    case Type::Double:
        return v.real;
    case Type::String:
        // A text in the operator's language (Translation.h), as lupdate
        // takes it from the resource: in the form's context, with its
        // comment as the disambiguation.
        return v.notr ? textOf(v.text)
                      : Translation_PanelText(textOf(document_.formClass), textOf(v.text), textOf(v.comment));
    case Type::CString:
        return QByteArray::fromStdString(v.text);
    case Type::Bool:
        return v.number != 0;
    case Type::Rect:
        return QRect(v.x, v.y, v.width, v.height);
    case Type::Size:
        return QSize(v.width, v.height);
    case Type::Enum:
        return enumValue(property, enumType, false);
    case Type::Set:
        return enumValue(property, enumType, true);
    case Type::Color:
        return QVariant::fromValue(QColor(v.red, v.green, v.blue, v.alpha));
    case Type::Font: {
        // Only what the resource sets: the rest comes from the widget's parent.
        QFont font;
        if (v.font.family)
            font.setFamily(textOf(*v.font.family));
        if (v.font.pointSize)
            font.setPointSize(*v.font.pointSize);
        if (v.font.bold)
            font.setBold(*v.font.bold);
        if (v.font.italic)
            font.setItalic(*v.font.italic);
        if (v.font.underline)
            font.setUnderline(*v.font.underline);
        return QVariant::fromValue(font);
    }
    case Type::SizePolicy: {
        const QMetaEnum policies = QMetaEnum::fromType<QSizePolicy::Policy>();
        QSizePolicy policy;
        bool known = true;
        if (!v.sizePolicy.horizontal.empty())
            policy.setHorizontalPolicy(
                QSizePolicy::Policy(policies.keyToValue(v.sizePolicy.horizontal.c_str(), &known)));
        if (known && !v.sizePolicy.vertical.empty())
            policy.setVerticalPolicy(
                QSizePolicy::Policy(policies.keyToValue(v.sizePolicy.vertical.c_str(), &known)));
        if (!known)
            fail(property.at, QStringLiteral("unknown size policy"));
        policy.setHorizontalStretch(v.sizePolicy.horizontalStretch);
        policy.setVerticalStretch(v.sizePolicy.verticalStretch);
        return QVariant::fromValue(policy);
    }
    }
    return {};
}

// The reader has checked that every name is in the file; here they are
// found among the widgets as built.
void Builder::resolveReferences() {
    for (const auto &[widget, names] : actionLists_) {
        for (const Element *addAction : names) {
            const QString name = textOf(addAction->name);
            auto action = actions_.find(addAction->name);
            if (name == u"separator") {
                auto *separator = new QAction(widget);
                separator->setSeparator(true);
                widget->addAction(separator);
            } else if (action != actions_.end()) {
                widget->addAction(action->second);
            } else if (auto *menu = widget->findChild<QMenu *>(name)) {
                widget->addAction(menu->menuAction());
            } else {
                fail(addAction->at, QStringLiteral("<addaction> of '%1' names no action or menu '%2'")
                                        .arg(widget->objectName(), name));
                return;
            }
        }
    }
    QWidgetList tabOrder;
    for (const std::string &stop : document_.tabStops) {
        QWidget *widget = top_->findChild<QWidget *>(textOf(stop));
        if (widget == nullptr) {
            fail(document_.tabStopsAt, QStringLiteral("<tabstop> names no widget '%1'").arg(textOf(stop)));
            return;
        }
        tabOrder.append(widget);
    }
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    for (const auto &[label, property] : buddies_) {
        const QString name = textOf(property->value.text);
        QWidget *buddy = top_->findChild<QWidget *>(name);
        if (buddy == nullptr) {
            fail(property->at,
                 QStringLiteral("the buddy of '%1' names no widget '%2'").arg(label->objectName(), name));
            return;
        }
        label->setBuddy(buddy);
    }
}

} // namespace

QWidget *PanelReader_Load(const QString &path, QWidget *parent) {
    // A panel whose file is not there fails without a word, as the program
    // reports nothing when a panel cannot be found.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    const QByteArray bytes = file.readAll();
    panelfile::Document document;
    std::string fault;
    QWidget *top = nullptr;
    if (panelfile::Parse(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), document,
                         fault)) {
        Builder builder(document, parent);
        top = builder.build();
        fault = builder.error();
    }
    if (top == nullptr)
        qWarning("panel resource %s: %s", qUtf8Printable(path), fault.c_str());
    return top;
}
