// The window in the user's language: German from the .qm file the build
// makes, the English of the sources under the C locale.
#include "MainWindowFixture.h"

#include "Translations.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QToolButton>
#include <QXmlStreamReader>

namespace {

// The texts of a catalogue that have no translation, as "context: text":
// those lupdate marked unfinished and those left empty.
std::vector<std::string> Untranslated(const QString &file, int &messages)
{
    // An unreadable file gives an empty list too, so the failure recorded below is what tells it
    // from a complete catalogue; messages then keeps the caller's value.
    std::vector<std::string> missing;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.toStdString();
        return missing;
    }
    QXmlStreamReader xml(&in);
    QString context, source;
    messages = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // In a .ts file a context's name comes before its messages, and each source before its
        // translation, so both variables hold the right texts once a translation is met.
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"source") {
            source = xml.readElementText();
        } else if (xml.name() == u"translation") {
            // Read before the text, since readElementText moves the reader on to the end tag,
            // where the attributes are gone.
            const QString type = xml.attributes().value("type").toString();
            // A plural message keeps its forms in child elements, which the default behaviour
            // would report as an error; here their texts are joined into one.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Texts the sources no longer hold are not shown anywhere.
            if (type == u"vanished" || type == u"obsolete")
                continue;
            ++messages;
            if (type == u"unfinished" || text.trimmed().isEmpty())
                missing.push_back((context + ": " + source).toStdString());
        }
    }
    // The loop also ends at malformed XML, because atEnd() is true after an error; without this
    // check a catalogue cut short would pass for a complete one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return missing;
}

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
    // One language's expectations: start is the whole title before a run, title the lines below
    // the folder's after it, and buttons and menu are compared in order.
    struct Case {
        QLocale locale;
        bool translated;
        std::vector<std::string> buttons, menu, title, start;
        std::string looseFiles;
    };
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), true,
         {"Alle Dateien", "&Zurück", "Ö&ffnen", "&Aktualisieren", "Abbrechen"},
         {"Alle Dateien", "Filter bearbeiten…", "Größe auf dem Datenträger", "Leere Ordner ausblenden", "Im selben Dateisystem bleiben",
          "Änderungen zeigen", "Nach Änderung sortieren", "Vergleichen mit…", "Verlauf behalten", "Verlauf löschen"},
         {"Filter: Alle Dateien", "Gesamtgröße: 3.06 Kb"},
         {"Doppelklicken Sie links auf einen Ort"},
         "2 Dateien"},
        {QLocale::c(), false,
         {"All Files", "&Back", "&Explore", "&Refresh", "Cancel"},
         {"All Files", "Edit Filters…", "Size on Disk", "Hide Empty Folders", "Stay on One File System", "Show Changes", "Sort by Change",
          "Compare With…", "Keep History", "Forget History"},
         {"Filter: All files", "Total Size: 3.06 Kb"},
         {"Double click a location on the left"},
         "2 files"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        // Made before Open(), so that the window is built with the translator in place, and still
        // there when the window is destroyed at the end of the pass.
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
        // Longer captions widen the window rather than hide a button.
        EXPECT_TRUE(w->tbtnScan->isVisible());
        RunOn(*w, root);
        const std::vector<std::string> title = Lines(w->BarGraph1->Title());
        // The first line is left out: it names the folder, whose temporary path differs from run
        // to run.
        EXPECT_EQ(std::vector<std::string>(title.begin() + 1, title.end()), c.title);
        // The bar of the loose files is looked up by its caption in the language, so null means
        // that the caption came out in another one.
        const TBar *loose = BarNamed(*w, c.looseFiles);
        EXPECT_NE(loose, nullptr) << c.looseFiles;
        w.reset();
        QLocale::setDefault(QLocale::system());
    }
#endif
}

// Every text the window puts through tr() has its German translation:
// lupdate, run on the sources into a copy of the catalogue as
// tools/update-translations.sh runs it, marks each text that has none.
TEST(Translations, EveryWindowTextHasAGermanTranslation)
{
#if !defined(DIRSPAN_LUPDATE) || !defined(DIRSPAN_SOURCE_DIR)
    GTEST_SKIP() << "built without Qt's Linguist tools: no lupdate to read the sources' texts with";
#else
    // The path was fixed when the tests were built; the tool may be gone by the time they run,
    // which skips the test rather than failing it.
    if (!QFileInfo(QStringLiteral(DIRSPAN_LUPDATE)).isExecutable())
        GTEST_SKIP() << DIRSPAN_LUPDATE << " is missing: the sources' texts cannot be read";
    TempTree tree;
    // The script updates the catalogue it is given, so it gets a copy in a temporary folder and
    // the one in the sources stays untouched.
    const QString copy = QString::fromStdString(tree.Path("dirspan_de.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DIRSPAN_SOURCE_DIR "/app/translations/dirspan_de.ts"), copy));
    QProcess lupdate;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUPDATE", QStringLiteral(DIRSPAN_LUPDATE));
    lupdate.setProcessEnvironment(environment);
    // Errors go into the same stream as the normal output, so that the failure messages below can
    // quote both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    lupdate.start("bash", {QStringLiteral(DIRSPAN_SOURCE_DIR "/tools/update-translations.sh"), copy});
    // Five minutes at most, in milliseconds; false also when bash could not be started.
    ASSERT_TRUE(lupdate.waitForFinished(300000));
    const std::string said = lupdate.readAll().toStdString();
    // Checked before the exit code, which means nothing after a crash.
    ASSERT_EQ(lupdate.exitStatus(), QProcess::NormalExit) << said;
    ASSERT_EQ(lupdate.exitCode(), 0) << said;

    // Starts at zero because Untranslated does not set it when the copy cannot be opened.
    int messages = 0;
    const std::vector<std::string> missing = Untranslated(copy, messages);
    // Guards the check below: a catalogue in which no text was found has none missing either, and
    // would pass.
    EXPECT_GT(messages, 100) << "the sources' texts were not found:\n" << said;
    std::string list;
    for (const std::string &text : missing)
        list += "  " + text + "\n";
    EXPECT_TRUE(missing.empty()) << missing.size()
                                 << " window texts have no German translation; run tools/update-translations.sh "
                                    "and translate them in app/translations/dirspan_de.ts:\n"
                                 << list;
#endif
}

} // namespace
