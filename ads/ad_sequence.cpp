/*
 * Ties the ad networks to their names, for reflection and for logs; a value missing from the table
 * is written as its number, so 9 becomes "9".
 */
#include "ads/ad_sequence.h"

namespace siren {

const EnumTable& SirenEnumTable(AdNetwork*) {
    static const EnumTable table = {
        {"EMPTY", 0},
        {"ADMOBINTERSTITIAL", 1},
        {"ADMOBHOUSEINTERSTITIAL", 2},
        {"VIDEOADS", 3},
        {"REWARDEDVIDEOADS", 4},
        {"ADCOLONY", 5},
        {"ZENTAINTERSTITIAL", 6},
        {"APPLOVIN", 7},
    };
    return table;
}

std::string AdNetworkName(AdNetwork network) {
    const std::string_view name = EnumName(network);
    return name.empty() ? std::to_string(int(network)) : std::string(name);
}

}  // namespace siren
