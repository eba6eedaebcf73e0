/*
 * Resets a user record to its defaults while keeping its home file and home page.
 */
#include "settings/TUser.h"

void setUserDefaults(TUser &user)
{
    const QString home = user.userHomeFileAndPath;
    const quint8 homePage = user.userHomeSelectedPage;
    user = TUser{};
    user.userHomeFileAndPath = home;
    user.userHomeSelectedPage = homePage;
}
