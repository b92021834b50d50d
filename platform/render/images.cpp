/*
 * Turns asset names into checked paths below a content root, reads and decodes picture files, and
 * keeps the results by name. Find goes from its tables to AssetPath and then LoadPicture, and
 * remembers both successes and failures, so a name reaches the disk through Find at most once
 * unless Add clears its failure. Pictures are handed out as shared pointers to const, so replacing
 * one leaves earlier holders with theirs.
 */
#include "platform/render/images.h"

#include <cstdlib>
#include <fstream>

#include "platform/core/content_dir.h"
#include "platform/core/json_doc.h"
#include "platform/core/log.h"
#include "platform/core/text_file.h"

namespace siren {

std::filesystem::path DefaultContentRoot() {
    return ContentDir();
}

std::optional<std::filesystem::path> AssetPath(const std::filesystem::path& root,
                                               std::string_view folder, std::string_view name,
                                               std::string_view extension, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::filesystem::path> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (name.empty()) return fail("the name is empty");
    if (name.front() == '/') return fail("the name is an absolute path");
    for (char ch : name) {
        if (ch == '\\') return fail("the name contains a backslash; use '/' between folders");
        // The cast matters where char is signed: bytes of 0x80 and up, as in UTF-8 names, would be
        // negative and wrongly count as control characters.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f)
            return fail("the name contains a control character");
    }
    size_t start = 0;
    // The <= gives a trailing slash its empty last part: "a/" yields "a", then "" at start 2, and
    // is refused.
    while (start <= name.size()) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..")
            return fail("the name has an empty, \".\" or \"..\" folder part");
        start = slash + 1;
    }
    std::filesystem::path file = root / folder / std::filesystem::path(std::string(name));
    // Any dot suffix counts as an extension: "ui/button" gains the extension, while "button.jpg"
    // and "v1.2" stay as they are.
    if (!file.has_extension()) file += std::string(extension);
    return file;
}

Picture LoadPicture(const std::filesystem::path& path) {
    constexpr std::uintmax_t kMaxBytes = std::uintmax_t{64} << 20;
    std::error_code ec;
    if (std::string why = NotARegularFile(path, kMaxBytes); !why.empty())
        throw PictureError(path.string() + ": " + why);
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw PictureError(path.string() + ": cannot read the file (" + ec.message() + ")");
    // The size is tested before the buffer is allocated, so a huge file costs no memory.
    if (size > kMaxBytes)
        throw PictureError(path.string() + ": the file is " + std::to_string(size) +
                           " bytes, more than the limit of " + std::to_string(kMaxBytes));
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
        throw PictureError(path.string() + ": cannot read the file");
    try {
        return DecodePicture(bytes);
    } catch (const PictureError& e) {
        throw PictureError(path.string() + ": " + e.what());
    }
}

Images::Images(World&) {}

void Images::Add(std::string name, Picture picture) {
    failed_.erase(name);
    absent_.erase(name);
    pictures_[std::move(name)] = std::make_shared<const Picture>(std::move(picture));
}

// Looks only for a regular file and decodes nothing, so a damaged PNG still answers true. A miss
// is remembered until Add supplies that name.
bool Images::Has(const std::string& name) {
    if (pictures_.contains(name)) return true;
    if (absent_.contains(name)) return false;
    std::error_code ec;
    const auto path = AssetPath(contentRoot, "images", name, ".png", nullptr);
    if (path && std::filesystem::is_regular_file(*path, ec)) return true;
    absent_.insert(name);
    return false;
}

std::shared_ptr<const Picture> Images::Find(const std::string& name) {
    if (auto it = pictures_.find(name); it != pictures_.end()) return it->second;
    if (failed_.contains(name)) return nullptr;
    std::string why;
    std::optional<std::filesystem::path> path =
        AssetPath(contentRoot, "images", name, ".png", &why);
    try {
        // A refused name is thrown so that it shares the log line and the failed_ entry with files
        // that do not decode.
        if (!path) throw PictureError(why);
        auto picture = std::make_shared<const Picture>(LoadPicture(*path));
        pictures_.emplace(name, picture);
        return picture;
    } catch (const PictureError& e) {
        Log::Error("Image \"" + name + "\" could not be loaded: " + e.what() +
                   ". Put a PNG file in content/images/ or fix the name.");
        failed_.insert(name);
        return nullptr;
    }
}

}  // namespace siren
