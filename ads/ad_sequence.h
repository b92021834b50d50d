// The ad networks a sequence can name, and one numbered sequence: a rotation
// of networks with two fail-overs, which may swallow its first request.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/reflect.h"

namespace siren {

enum class AdNetwork {
    EMPTY,
    ADMOBINTERSTITIAL,
    ADMOBHOUSEINTERSTITIAL,
    VIDEOADS,
    REWARDEDVIDEOADS,
    ADCOLONY,
    ZENTAINTERSTITIAL,
    APPLOVIN,
};
const EnumTable& SirenEnumTable(AdNetwork*);

// The enumerator's name, or the number for a value outside the list.
[[nodiscard]] std::string AdNetworkName(AdNetwork network);

struct AdSequence {
    int32_t count = 0;  // index into adSequence of the next network to show
    std::vector<AdNetwork> adSequence;
    AdNetwork failOver = AdNetwork::EMPTY;
    AdNetwork failOver2 = AdNetwork::EMPTY;
    bool skipFirst = true;
    bool isFirst = true;  // no request seen yet

    [[nodiscard]] int32_t Count() const { return count; }
    void SetCount(int32_t value) { count = value; }
    // True once, then false ever after.
    [[nodiscard]] bool IsFirst() {
        const bool first = isFirst;
        isFirst = false;
        return first;
    }

    // The scene edits the rotation and its fall-backs; the position and the
    // first-request flag are the kit's and start afresh every run.
    static void Describe(Fields<AdSequence>& f) {
        f.field("adSequence", &AdSequence::adSequence)
            .field("failOver", &AdSequence::failOver)
            .field("failOver2", &AdSequence::failOver2)
            .field("skipFirst", &AdSequence::skipFirst);
    }
};

}  // namespace siren
