/*
 * Installs Qt's Simplified Chinese base translations into the running application once.
 */
#include "runtime/ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace rt {

bool install_qt_chinese() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    // Set only after a successful install, so later calls return true at once, while a failed load
    // leaves it null and a later call tries again.
    static QTranslator* translator = nullptr;
    if (translator) return true;
    // Parented to the application, so it is freed with it.
    auto* t = new QTranslator(app);
    if (!t->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    translator = t;
    return true;
}

}  // namespace rt
