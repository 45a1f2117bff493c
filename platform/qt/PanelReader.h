// PanelReader.h - builds a panel's widgets from its resource file: the Qt
// Designer XML of resources/*.uir, read by the panel resource reader that
// both toolkits share (platform/panel/PanelFile.h), which says what a file
// may hold.
//
// It builds what Qt Designer's own loader builds from it: the same widgets,
// object names, properties, layouts, menus and tab order. A property with
// stdset="0" becomes a dynamic property (ctrlId, callback, meanings, ...).
//
// A file the reader refuses fails the load, and so does what only Qt can
// tell (a property that the widget's class lacks, an enumeration's key it
// does not know, a value the property cannot take): a panel never comes
// up half-built.
#pragma once

class QString;
class QWidget;

// The panel's top-level widget, made with `parent` as its parent (nullptr
// for none); the caller owns it. nullptr when the file cannot be opened,
// and nullptr with one warning that names the file, the line and the fault
// when it is not a panel resource that can be built.
QWidget *PanelReader_Load(const QString &path, QWidget *parent);
