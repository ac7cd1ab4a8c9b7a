// The QML module is a static plugin; every test executable imports it through this library.
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(LumoraPlugin)
