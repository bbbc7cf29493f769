// The window in the user's language: German from the .qm file the build
// makes, the English of the sources under the C locale.
#include "MainWindowFixture.h"

#include "Translations.h"

#include <QMenu>
#include <QToolButton>

namespace {

std::vector<std::string> Texts(const QList<QAction *> &items)
{
    std::vector<std::string> texts;
    for (const QAction *item : items)
        if (!item->isSeparator())
            texts.push_back(item->text().toStdString());
    return texts;
}

TEST_F(MainWindowTest, TheWindowSpeaksGermanUnderAGermanLocaleAndEnglishUnderC)
{
#ifndef DIRSPAN_TRANSLATIONS_BUILD_DIR
    GTEST_SKIP() << "built without Qt's Linguist tools: no translations";
#else
    struct Case {
        QLocale locale;
        bool translated;
        std::vector<std::string> buttons, menu, title, start;
        std::string looseFiles;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), true,
         {"Alle Dateien", "&Zurück", "Ö&ffnen", "&Aktualisieren", "Abbrechen"},
         {"Alle Dateien", "Größe auf dem Datenträger", "Leere Ordner ausblenden", "Im selben Dateisystem bleiben",
          "Änderungen zeigen", "Nach Änderung sortieren", "Vergleichen mit…", "Verlauf behalten", "Verlauf löschen"},
         {"Filter: Alle Dateien", "Gesamtgröße: 3.06 Kb"},
         {"Doppelklicken Sie links auf einen Ort"},
         "2 Dateien"},
        {QLocale::c(), false,
         {"All Files", "&Back", "&Explore", "&Refresh", "Cancel"},
         {"All Files", "Size on Disk", "Hide Empty Folders", "Stay on One File System", "Show Changes", "Sort by Change",
          "Compare With…", "Keep History", "Forget History"},
         {"Filter: All files", "Total Size: 3.06 Kb"},
         {"Double click a location on the left"},
         "2 files"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        const TTranslations translations(c.locale, DIRSPAN_TRANSLATIONS_BUILD_DIR);
        EXPECT_EQ(translations.Loaded(), c.translated);
        // Sizes as the C locale writes them, whatever the language.
        QLocale::setDefault(QLocale::c());
        auto w = Open();
        EXPECT_EQ(Lines(w->BarGraph1->Title()), c.start);
        EXPECT_EQ((std::vector<std::string>{w->tbtnFileFilter->text().toStdString(), w->tbtnBack->text().toStdString(),
                                            w->tbtnExplore->text().toStdString(),
                                            w->tbtnRefresh->text().toStdString(),
                                            w->sbtnCancel->text().toStdString()}),
                  c.buttons);
        EXPECT_EQ(Texts(FilterMenuItems(*w)), c.menu);
        RunOn(*w, root);
        const std::vector<std::string> title = Lines(w->BarGraph1->Title());
        EXPECT_EQ(std::vector<std::string>(title.begin() + 1, title.end()), c.title);
        const TBar *loose = BarNamed(*w, c.looseFiles);
        EXPECT_NE(loose, nullptr) << c.looseFiles;
        w.reset();
        QLocale::setDefault(QLocale::system());
    }
#endif
}

} // namespace
