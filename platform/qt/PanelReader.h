// PanelReader.h - builds a panel's widgets from its resource file: the Qt
// Designer XML of resources/*.uir, read in one pass with QXmlStreamReader.
//
// It knows the part of the format that our panels use, and builds what Qt
// Designer's own loader builds from it: the same widgets, object names,
// properties, layouts, menus and tab order. Widget classes: those of the
// panel vocabulary (platform/panel/PanelVocabulary.h); a QMainWindow with
// its central widget, QMenuBar, QMenu and actions.
// Layouts: QVBoxLayout, QHBoxLayout, QGridLayout, QFormLayout, spacers.
// Property values: number, double, string, bool, cstring, rect, size,
// enum, set, color, font, sizepolicy. A property with stdset="0" becomes a
// dynamic property (ctrlId, callback, meanings, ...).
//
// Anything else in a file (another element, class, value type, an unknown
// property, enum key or widget name) fails the whole load: a panel never
// comes up half-built.
#pragma once

class QString;
class QWidget;

// The panel's top-level widget, made with `parent` as its parent (nullptr
// for none); the caller owns it. nullptr when the file cannot be opened,
// and nullptr with one warning that names the file, the line and the fault
// when it is not well-formed XML or holds anything this reader does not know.
QWidget *PanelReader_Load(const QString &path, QWidget *parent);
