#include "shell/preferences.h"

#include "platform/prefs/prefs_store.h"

namespace siren {

const std::array<Preferences::Field, 8> Preferences::kFields = {{
    {"level", &Preferences::level_, 1},
    {"levelUnlock", &Preferences::levelUnlock_, 1},
    {"score", &Preferences::score_, 0},
    {"rateUs", &Preferences::rateUs_, 1},
    {"control", &Preferences::control_, 1},
    {"swordSelected", &Preferences::swordSelected_, 1},
    {"sword1Unlock", &Preferences::sword1Unlock_, 0},
    {"sword2Unlock", &Preferences::sword2Unlock_, 0},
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
    for (const Field& field : kFields) this->*field.value = store.GetInt(field.key, field.fallback);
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
