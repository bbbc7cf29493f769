// F1 and the box about the program: where each goes, and what the user
// reads when the desktop cannot show a manual page.
#include "MainWindowFixture.h"

#include "HelpCommands.h"
#include "SiteAddresses.h"
#include "UrlOpener.h"
#include "Version.h"

#include <QMessageBox>

namespace {

class HelpTest : public MainWindowTest {};

TEST_F(HelpTest, F1OpensTheManualPageOrSaysWhereItIs)
{
    struct TCase {
        const char *Name;
        bool DesktopShowsManuals;
    };
    for (const TCase &c : {TCase{"a desktop with a help viewer", true}, TCase{"a desktop without one", false}}) {
        SCOPED_TRACE(c.Name);
        std::vector<QUrl> asked;
        // Takes the place of the fixture's opener for this case, so the addresses land in asked
        // and not in opened. The return value plays the desktop's answer: false means no manual
        // was shown.
        const ScopedUrlOpener desktop([&](const QUrl &url) {
            asked.push_back(url);
            return c.DesktopShowsManuals;
        });
        auto w = Open();
        w->show();
        QApplication::setActiveWindow(w.get());
        // F1 is sent only once the window is active, because Qt matches a window's shortcuts
        // against the active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_F1);
        EXPECT_EQ(asked, std::vector<QUrl>{QUrl("man:dirspan(1)")});
        QMessageBox *box = w->Help->OpenBox();
        if (c.DesktopShowsManuals) {
            EXPECT_EQ(box, nullptr);
        } else {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "ManualNotShown");
            EXPECT_TRUE(box->text().contains("man dirspan"));
            box->close();
        }
        // The window and its box go before the next case opens its own, and while this case's
        // opener is still in place.
        w.reset();
        RunDeferredDeletes();
    }
}

TEST_F(HelpTest, TheAboutBoxGivesTheVersionAndNoAddressThatIsNotTheProgramsOwn)
{
    auto w = Open();
    w->Help->ShowAbout();
    QMessageBox *box = w->Help->OpenBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "AboutDirspan");
    EXPECT_TRUE(box->text().contains(QStringLiteral("Dirspan " DIRSPAN_VERSION)));
    EXPECT_FALSE(box->text().contains("example.org"));
    // Compares two truths, so the test holds for a build with a site address and for one without:
    // a link is there exactly when WebSiteUrl() gives something.
    EXPECT_EQ(box->text().contains("<a href"), !WebSiteUrl().isEmpty());
    // A second ask shows one box, not two.
    w->Help->ShowAbout();
    // A box closed with deleteLater() stays a child of the window until this runs, and would be
    // counted below.
    RunDeferredDeletes();
    EXPECT_EQ(w->findChildren<QMessageBox *>().size(), 1);
    w->Help->OpenBox()->close();
    RunDeferredDeletes();
    EXPECT_EQ(w->Help->OpenBox(), nullptr);
    EXPECT_TRUE(opened.empty()) << "nothing reached the browser";
}

// AboutText is static and takes the version, licence and site as arguments, so each combination
// can be tried without a window, whatever this build declares.
TEST(AboutTextTest, NamesTheLicenceAndTheSiteOnlyWhenTheBuildKnowsThem)
{
    struct TCase {
        const char *Name;
        QString Licence;
        QUrl Site;
    };
    const TCase cases[] = {
        {"neither declared", {}, {}},
        {"a licence only", "GPL-3.0-or-later", {}},
        {"a site only", {}, QUrl("https://dirspan.test/")},
        {"both", "MIT", QUrl("https://dirspan.test/")},
        {"a licence with markup in it", "A<b>&C", {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString text = THelpCommands::AboutText("1.4", c.Licence, c.Site);
        EXPECT_TRUE(text.contains("Dirspan 1.4"));
        EXPECT_EQ(text.contains("Licence:"), !c.Licence.isEmpty());
        if (!c.Licence.isEmpty()) {
            // The licence is expected escaped: "A<b>&C" must appear as "A&lt;b&gt;&amp;C", while
            // "MIT" stays as it is.
            EXPECT_TRUE(text.contains("Licence: " + c.Licence.toHtmlEscaped())) << text.toStdString();
        }
        EXPECT_EQ(text.contains("<a href"), !c.Site.isEmpty());
        EXPECT_FALSE(text.contains("<b>&C")) << "the licence is shown as text, not as markup";
    }
}

} // namespace
