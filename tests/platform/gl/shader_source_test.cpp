/*
 * Checks how shader files become the one text a driver compiles, and how the driver's messages are
 * led back to those files. AssembleShader takes files from a list or a folder, puts the dialect's
 * header first and pastes in the includes. The ShaderText it returns is what LocateLog uses to
 * turn a line of the pasted text into a file and line. A bad file is reported by an exception.
 */
#include "platform/gl/shader_source.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/content_dir.h"

namespace siren::gl {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

const Files kLit = {
    {"lit.frag", "#include \"gamma.glsl\"\nout vec4 oColor;\nvoid main() {\n    oColor = x;\n}\n"},
    {"gamma.glsl", "// curve\nvec3 ToScreen(vec3 c) { return c; }\n"},
};

TEST(ShaderSource, EachDialectGetsItsVersionLineAndEsItsPrecision) {
    const ShaderText core = AssembleShader(kLit, "lit.frag", Dialect::Core33);
    const ShaderText es = AssembleShader(kLit, "lit.frag", Dialect::Es30);
    EXPECT_TRUE(core.text.starts_with("#version 330 core\n"));
    EXPECT_EQ(core.text.find("precision"), std::string::npos);
    EXPECT_TRUE(es.text.starts_with("#version 300 es\n"));
    // GLSL ES 3.00 gives fragment shaders no default precision for float, nor for sampler2DShadow,
    // so shaders using them would not compile without these lines.
    EXPECT_NE(es.text.find("precision highp float;"), std::string::npos);
    EXPECT_NE(es.text.find("precision highp sampler2DShadow;"), std::string::npos);
    for (const ShaderText* t : {&core, &es}) {
        EXPECT_NE(t->text.find("vec3 ToScreen"), std::string::npos) << "the include is pasted";
        EXPECT_EQ(t->text.find("#include"), std::string::npos);
    }
}

// The driver's log points at lines of the pasted text; the reader wants the
// file's own. Each vendor writes the place its own way.
TEST(ShaderSource, TheDriversLogPointsAtTheFileAndLine) {
    for (Dialect d : {Dialect::Core33, Dialect::Es30}) {
        const ShaderText t = AssembleShader(kLit, "lit.frag", d);
        // The text's lines of "oColor = x;" (file line 4) and of the curve (include line 2).
        int line = 1;
        // One plus the newlines before the phrase is its line in the pasted text, the number a
        // driver would report.
        for (size_t i = 0; i < t.text.find("oColor = x"); ++i) line += t.text[i] == '\n';
        int curveLine = 1;
        for (size_t i = 0; i < t.text.find("vec3 ToScreen"); ++i) curveLine += t.text[i] == '\n';
        const std::string n = std::to_string(line);
        struct Case {
            std::string log, located;
        };
        // The column is dropped and ERROR becomes lower case, so the three error forms read alike;
        // a message without a place passes through unchanged.
        const Case cases[] = {
            {"0:" + n + "(14): error: `x' undeclared", "lit.frag:4: error: `x' undeclared"},
            {"0(" + n + ") : error C1008: undefined variable \"x\"",
             "lit.frag:4: error C1008: undefined variable \"x\""},
            {"ERROR: 0:" + n + ": 'x' : undeclared identifier",
             "lit.frag:4: error: 'x' : undeclared identifier"},
            {"0:" + std::to_string(curveLine) + "(1): warning: unused",
             "gamma.glsl:2: warning: unused"},
            {"error: linking failed", "error: linking failed"},
        };
        for (const Case& c : cases) EXPECT_EQ(LocateLog(t, c.log), c.located) << c.log;
        // Each line of a log is located on its own, and the final newline is dropped.
        EXPECT_EQ(LocateLog(t, cases[0].log + "\n" + cases[2].log + "\n"),
                  cases[0].located + "\n" + cases[2].located);
    }
}

TEST(ShaderSource, ABadFileIsNamedWithItsLine) {
    struct Case {
        Files files;
        std::string error;
    };
    // A loop is reported at the include that closes it, in b.glsl. With no files at all there is
    // no include to point at, so the name stands without a line.
    const Case cases[] = {
        {{{"a.frag", "void main() {}\n#version 330 core\n"}}, "a.frag:2: drop the #version line"},
        {{{"a.frag", "\n#include \"missing.glsl\"\n"}},
         "a.frag:2: cannot read the shader file missing.glsl"},
        {{{"a.frag", "#include \"b.glsl\"\n"}, {"b.glsl", "#include \"a.frag\"\n"}},
         "b.glsl:1: a.frag includes itself"},
        {{{"a.frag", "#include <b.glsl>\n"}}, "a.frag:1: write the include as"},
        {{}, "a.frag: cannot read the shader file a.frag"},
    };
    for (const Case& c : cases) {
        try {
            (void)AssembleShader(c.files, "a.frag", Dialect::Core33);
            ADD_FAILURE() << "no error; expected " << c.error;
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
        }
    }
}

TEST(ShaderSource, TheShippedShadersAssembleForBothDialects) {
    const std::filesystem::path dir = ContentDir() / "shaders";
    int programs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string ext = entry.path().extension().string();
        // Pieces meant for pasting, such as .glsl files, are not assembled by themselves.
        if (ext != ".vert" && ext != ".frag") continue;
        ++programs;
        for (Dialect d : {Dialect::Core33, Dialect::Es30})
            EXPECT_NO_THROW((void)AssembleShader(dir, entry.path().filename().string(), d))
                << entry.path();
    }
    // Without a minimum, a folder with no shaders in it would pass with nothing checked.
    EXPECT_GE(programs, 10) << "scene, depth, sky, present and UI, each vertex and fragment";
}

}  // namespace
}  // namespace siren::gl
