#include "shell/preferences.h"

#include <algorithm>
#include <string>

#include "platform/core/log.h"
#include "platform/prefs/prefs_store.h"

namespace siren {

// Mission numbers run to 8, and the level-complete step may step one past
// the last few; an unlock count below 1 would lock every mission. The other
// keys are kept as stored: nothing in the game breaks on their values.
const std::array<Preferences::Field, 8> Preferences::kFields = {{
    {"level", &Preferences::level_, 1, 1, 13},
    {"levelUnlock", &Preferences::levelUnlock_, 1, 1, INT_MAX},
    {"score", &Preferences::score_, 0, INT_MIN, INT_MAX},
    {"rateUs", &Preferences::rateUs_, 1, INT_MIN, INT_MAX},
    {"control", &Preferences::control_, 1, INT_MIN, INT_MAX},
    {"swordSelected", &Preferences::swordSelected_, 1, INT_MIN, INT_MAX},
    {"sword1Unlock", &Preferences::sword1Unlock_, 0, INT_MIN, INT_MAX},
    {"sword2Unlock", &Preferences::sword2Unlock_, 0, INT_MIN, INT_MAX},
}};

std::unique_ptr<Preferences> Preferences::instance_;

Preferences& Preferences::Instance() {
    if (!instance_) instance_.reset(new Preferences());
    return *instance_;
}

void Preferences::ForgetInstanceForTests() {
    instance_.reset();
}

Preferences::Preferences() {
    for (const Field& field : kFields) this->*field.value = field.fallback;
    Load();
}

void Preferences::Load() {
    PrefsStore& store = PrefsStore::Instance();
    for (const Field& field : kFields) {
        const int stored = store.GetInt(field.key, field.fallback);
        const int value = std::clamp(stored, field.min, field.max);
        // The store keeps what it holds until the next write, which is in range.
        if (value != stored)
            Log::Warning("Preferences: the stored \"" + std::string(field.key) + "\" is " +
                         std::to_string(stored) + ", outside " + std::to_string(field.min) +
                         " to " + std::to_string(field.max) + "; reading it as " +
                         std::to_string(value));
        this->*field.value = value;
    }
}

// All eight keys on every write, whichever one changed. A failed flush has
// already been logged by the store, which keeps the values and retries.
void Preferences::Save() {
    PrefsStore& store = PrefsStore::Instance();
    for (const Field& field : kFields) store.SetInt(field.key, this->*field.value);
    store.Save();
}

void Preferences::Write(int& field, int value) {
    field = value;
    Save();
}

void Preferences::Reset() {
    PrefsStore::Instance().DeleteAll();
    Load();
}

}  // namespace siren
