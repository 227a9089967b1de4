/*
 * Fills the settings from the compiled-in build macros; ports, bind address and intervals keep
 * their declared defaults, and the online check calls the global IsOnline.
 */
#include "client/core/TClientSettings.h"

#include "RaponbotBuildSettings.h"
#include "Tesk_Function/Tesk_Function.h"

TClientSettings TClientSettings::FromBuild()
{
    TClientSettings settings;
    settings.ConfigHost = RAPONBOT_CONFIG_HOST;
    settings.ProductId = RAPONBOT_PRODUCT_ID;
    settings.ClientVersion = RAPONBOT_CLIENT_VERSION;
    settings.FileboxBase = RAPONBOT_FILEBOX_BASE;
    settings.CommunityUrl = RAPONBOT_COMMUNITY_URL;
    settings.IsOnline = &::IsOnline;
    return settings;
}
