#include "SiteAddresses.h"

QUrl ForumNewTopicUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral(DIRSPAN_FORUM_HOST));
    url.setPath(QStringLiteral("/phpBB2/posting.php"));
    url.setQuery(QStringLiteral("mode=newtopic&f=1"));
    return url;
}

QUrl WebSiteUrl()
{
    // Empty until the maker has one: nothing then points at an address
    // that is not the program's.
    return QUrl(QStringLiteral(DIRSPAN_WEB_SITE_URL));
}
