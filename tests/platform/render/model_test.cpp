/*
 * Checks that glTF models decode into nodes, meshes, materials and bounds, that bad input ends in
 * a ModelError saying where the trouble is, and that poses and the Models service give the
 * expected results. The decoding tests mostly build their input in memory: Triangle writes a small
 * .gltf text with its geometry embedded as Base64, and Mutant swaps one piece of that text so that
 * a single number is wrong. The remaining input comes from .glb files under SIREN_SOURCE_DIR,
 * which must exist before the tests run.
 */
#include "platform/render/model.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render/images.h"
#include "tests/support/harness.h"
#include "tests/support/temp_dir.h"

namespace siren {
namespace {

// Three bytes make 24 bits, written as four characters of 6 bits each. When one or two bytes are
// left over, the missing bits are zero and '=' fills the group: the single byte 0x4D gives "TQ==".
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += abc[(v >> 18) & 63];
        out += abc[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? abc[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? abc[v & 63] : '=';
    }
    return out;
}

// One textured triangle as .gltf text: three positions, then three uint16
// indices. `image` is the texture's uri ("" for no texture).
std::string Triangle(const std::string& image, std::vector<uint16_t> indices = {0, 1, 2}) {
    const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 2, 0};
    // 36 bytes of positions followed by 2 bytes per index, so 42 bytes for the usual three
    // indices. The offsets and lengths in the JSON below must agree with this layout.
    std::vector<uint8_t> bin(sizeof pos + indices.size() * 2);
    std::memcpy(bin.data(), pos, sizeof pos);
    std::memcpy(bin.data() + sizeof pos, indices.data(), indices.size() * 2);
    const std::string material =
        image.empty()
            ? R"({"name":"Paint"})"
            : R"({"name":"Paint","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}})";
    std::string text = R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
      "nodes":[{"name":"body","mesh":0,"translation":[0,1,0]}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
      "materials":[)" + material +
                       "],";
    // The piece ends in its own comma, so it can be left out entirely and the JSON stays valid
    // without a texture.
    if (!image.empty())
        text += R"("textures":[{"source":0}],"images":[{"uri":")" + image + R"("}],)";
    text += R"("accessors":[
        {"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,2,0]},
        {"bufferView":1,"componentType":5123,"count":)" +
            std::to_string(indices.size()) + R"(,"type":"SCALAR"}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},
                     {"buffer":0,"byteOffset":36,"byteLength":)" +
            std::to_string(indices.size() * 2) + R"(}],
      "buffers":[{"byteLength":)" +
            std::to_string(bin.size()) + R"(,"uri":"data:application/octet-stream;base64,)" +
            Base64(bin) + R"("}]})";
    return text;
}

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// The triangle with its first `from` replaced by `to`.
std::vector<uint8_t> Mutant(const std::string& from, const std::string& to) {
    std::string text = Triangle("");
    // Only the first match is replaced. "count":3, appears in both accessors, and the first
    // belongs to the positions.
    const size_t at = text.find(from);
    // If the piece is not in the text, this fails and replace then throws std::out_of_range, so an
    // unchanged triangle cannot pass for a mutant.
    EXPECT_NE(at, std::string::npos) << from;
    return Bytes(text.replace(at, from.size(), to));
}

// A file that cannot be opened gives no bytes; the size check in the caller turns that into a hint
// to generate the models.
std::vector<uint8_t> ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ModelTest, ReadsNodesMaterialsAndExternalTextures) {
    testing::TempDir dir;
    // Two RGBA pixels in one row, which is why the row length passed below is 8 bytes.
    const uint8_t px[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "paint.png").c_str(), 2, 1, 4, px, 8));

    // The bytes never exist as a file. The folder is where paint.png is looked up.
    const Model m = DecodeModel(Bytes(Triangle("paint.png")), dir.path(), "tri.gltf");
    ASSERT_EQ(m.nodes.size(), 1u);
    EXPECT_EQ(m.nodes[0].name, "body");
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_EQ(m.meshes[0].indices, (std::vector<uint32_t>{0, 1, 2}));
    ASSERT_EQ(m.textures.size(), 1u);
    EXPECT_EQ(m.textures[0].width, 2);
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].texture, 0);
    // Bounds are in model space: the node lifts the triangle by 1.
    EXPECT_FLOAT_EQ(m.boundsMin.y, 1);
    EXPECT_FLOAT_EQ(m.boundsMax.y, 3);
}

TEST(ModelTest, BadFilesGiveLocatedErrorsAndNoModel) {
    testing::TempDir dir;
    std::vector<uint8_t> glb =
        ReadAll(std::filesystem::path(SIREN_SOURCE_DIR) / "content/models/police_car.glb");
    ASSERT_GT(glb.size(), 1000u) << "run scripts/gen-models.py";
    // Half of a real model keeps its beginning, so it is still recognised as glTF and has to fail
    // later, on the data that is gone.
    glb.resize(glb.size() / 2);
    // The numbers aim at one check each. 4294967297 would wrap to 1 in 32 bits and look harmless,
    // so the message must show it in full. Four positions need 48 bytes where the view has 36, and
    // a view of 3600 bytes exceeds the 42-byte buffer.
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* says;
    } cases[] = {
        {"truncated", glb, "x.glb: "},
        {"not glTF", Bytes("PK\3\4 a zip"), "x.glb: not a glTF file"},
        {"empty", {}, "x.glb: not a glTF file"},
        {"missing texture", Bytes(Triangle("gone.png")), "x.glb: image 0 \"gone.png\": "},
        {"texture outside the folder", Bytes(Triangle("../paint.png")),
         "image 0 \"../paint.png\": the name has an empty, \".\" or \"..\" folder part"},
        {"index past the vertices", Bytes(Triangle("", {0, 1, 5})), "names vertex 5 of 3"},
        {"broken JSON", Bytes("{\"asset\": "), "x.glb: "},
        // Sizes checked before anything is allocated for them.
        {"2^31 positions", Mutant("\"count\":3,", "\"count\":2147483648,"),
         "POSITION: accessor 0 has 2147483648 elements, more than 16777216"},
        {"2^32+1 positions", Mutant("\"count\":3,", "\"count\":4294967297,"),
         "POSITION: accessor 0 has 4294967297 elements"},
        {"positions past their view", Mutant("\"count\":3,", "\"count\":4,"),
         "POSITION: accessor 0 reads past the end of its buffer view"},
        {"indices -1", Mutant("\"indices\":1", "\"indices\":-1"),
         "mesh 0 primitive 0: \"indices\" -1 names no accessor"},
        {"view past its buffer", Mutant("\"byteLength\":36}", "\"byteLength\":3600}"),
         "buffer view 0 (bytes 0 + 3600) reaches past the end of its buffer of 42 bytes"},
    };
    for (const auto& c : cases) {
        try {
            (void)DecodeModel(c.bytes, dir.path(), "x.glb");
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const ModelError& e) {
            // Only a part of the message is compared, and only ModelError is caught; an exception
            // of another type ends the whole test as a failure.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos)
                << c.what << ": " << e.what();
        }
    }
}

TEST(ModelTest, PeopleMoveDifferentlyInEachState) {
    const Model m =
        LoadModel(std::filesystem::path(SIREN_SOURCE_DIR) / "content/models/citizen.glb");
    EXPECT_NEAR(m.boundsMax.y - m.boundsMin.y, 1.8f, 0.1f);
    const int leg = m.FindNode("leg_l"), arm = m.FindNode("arm_r"), hips = m.FindNode("hips");
    // The three results are used as indices into the pose below, so a node that was not found has
    // to stop the test here.
    ASSERT_GE(leg, 0);
    ASSERT_GE(arm, 0);
    ASSERT_GE(hips, 0);
    // The pose without an animation is the reference from which the movement is measured.
    const std::vector<Mat4> rest = m.Pose(nullptr, 0);
    // Measures how far a point half a unit below the node's origin moves away from the rest pose.
    // The origin itself would not do, since a joint turning in place leaves it where it is; a turn
    // of 30 degrees moves this point by about 0.26.
    auto moved = [&](const char* clip, int node, float t, bool loop = true) {
        const ModelAnimation* a = m.FindAnimation(clip);
        EXPECT_NE(a, nullptr) << clip;
        const std::vector<Mat4> pose = m.Pose(a, t, loop);
        const Vec3 tip = Vec3(pose[size_t(node)] * Vec4(0, -0.5f, 0, 1));
        return glm::length(tip - Vec3(rest[size_t(node)] * Vec4(0, -0.5f, 0, 1)));
    };
    EXPECT_GT(moved("walk", leg, 0.25f), 0.2f) << "legs stride";
    EXPECT_LT(moved("idle", leg, 0.25f), 0.05f) << "legs stand";
    EXPECT_GT(moved("Talk", arm, 0.2f), 0.3f) << "the arm gestures";
    // The struck fall ends lying down and stays there.
    const ModelAnimation* fall = m.FindAnimation("Death");
    // Five seconds is meant to lie past the end of the clip. With looping on, the time would wrap
    // round to some earlier moment of the fall.
    const std::vector<Mat4> down = m.Pose(fall, 5.0f, /*loop=*/false);
    // Column 3 of the matrix is the node's position, so this is the height of the head, compared
    // with about 1.8 for the whole standing figure.
    EXPECT_LT(Vec3(down[size_t(m.FindNode("head"))][3]).y, 0.6f);
}

TEST(ModelTest, ModelsLoadOnceAndLogWhatCannotLoad) {
    testing::Harness h;
    testing::TempDir content;
    std::filesystem::create_directories(content / "models");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // first Find.
    std::ofstream(content / "models" / "junk.glb") << "junk";
    Models& models = h.world.Service<Models>();
    models.contentRoot = content.path();
    EXPECT_EQ(models.Find("junk"), nullptr);
    EXPECT_EQ(models.Find("junk"), nullptr);
    EXPECT_EQ(models.Find("../escape"), nullptr);
    // Three failed lookups but two lines: the second request for "junk" is answered without
    // another attempt being logged, and "../escape" gets a line of its own.
    ASSERT_EQ(h.log.lines().size(), 2u);
    EXPECT_NE(h.log.lines()[0].text.find("junk.glb: not a glTF file"), std::string::npos)
        << h.log.lines()[0].text;

    models.contentRoot = std::filesystem::path(SIREN_SOURCE_DIR) / "content";
    const auto car = models.Find("police_car");
    ASSERT_NE(car, nullptr);
    // The same pointer comes back, so the second call shares the loaded model instead of decoding
    // it again.
    EXPECT_EQ(models.Find("police_car"), car);
    for (const char* part : {"wheel_fl", "wheel_rr", "light_red", "light_blue"})
        EXPECT_GE(car->FindNode(part), 0) << part;
}

}  // namespace
}  // namespace siren
