#pragma once
#include <QLocale>
#include <QString>

#include <memory>

class QTranslator;

// The window's texts in the user's language: the program's own translation
// from `folder` (dirspan_de.qm and the like) and, where the system has them,
// Qt's own for its standard buttons. Installed for the life of the object;
// English, the language of the source, needs none.
class TTranslations {
public:
    TTranslations(const QLocale &locale, const QString &folder);
    ~TTranslations();
    TTranslations(const TTranslations &) = delete;
    TTranslations &operator=(const TTranslations &) = delete;

    // Whether the program's own translation was found for the locale.
    bool Loaded() const;

private:
    std::unique_ptr<QTranslator> own_;
    std::unique_ptr<QTranslator> qt_;
};

// Where the translations are installed: share/dirspan/translations beside the
// program's own bin folder, in the build folder as in /usr.
QString TranslationsFolder();
