/*
 * Loads two translators in turn: the program's own, then Qt's, which is tried only once the first
 * is installed, so that Qt's buttons are not translated where the window's own texts stay English.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

TTranslations::TTranslations(const QLocale &locale, const QString &folder)
{
    auto own = std::make_unique<QTranslator>();
    // One that fails to load or install stays in the local pointer and is freed with it; own_
    // stays null.
    if (own->load(locale, QStringLiteral("dirspan"), QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(own.get()))
        own_ = std::move(own);
    auto qt = std::make_unique<QTranslator>();
    if (own_ && qt->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(qt.get()))
        qt_ = std::move(qt);
}

TTranslations::~TTranslations()
{
    // Taken out in the reverse order of installing, before the members free them.
    if (qt_)
        QCoreApplication::removeTranslator(qt_.get());
    if (own_)
        QCoreApplication::removeTranslator(own_.get());
}

bool TTranslations::Loaded() const
{
    return own_ != nullptr;
}

QString TranslationsFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/dirspan/translations");
}
