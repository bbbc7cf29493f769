#pragma once
#include <QUrl>

// The maker's addresses. Their hosts are build settings.

// The support forum's page for a new topic, which Submit Bug opens.
QUrl ForumNewTopicUrl();

// The maker's web site, which a click on the logo opens.
QUrl WebSiteUrl();
