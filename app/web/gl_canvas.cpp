/*
 * Owns one WebGL2 context and gives the drawing code its shader programs, textures and pixel
 * read-back. Open must succeed before any GL call is made, since it is what creates the context.
 * Begin then refreshes the drawing-buffer size, which PixelAt uses to scale logical points. GL
 * errors in shaders go to stderr, and callers see only a 0 or false result.
 */
#include "app/web/gl_canvas.h"

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstdio>

#include "draw/view.h"

namespace slots::web {

namespace {

// Returns the shader even when it did not compile: linking then fails, so Program reports both
// cases through its one check.
unsigned Compile(unsigned kind, const char* source) {
    const unsigned s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "slots: a shader does not compile: %s\n", log);
    }
    return s;
}

}  // namespace

GlCanvas::~GlCanvas() {
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool GlCanvas::Open(const std::string& canvas, bool keepPixels) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = false;
    attrs.stencil = false;
    attrs.antialias = false;
    attrs.premultipliedAlpha = true;
    attrs.preserveDrawingBuffer = keepPixels;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_LOW_POWER;
    const auto ctx = emscripten_webgl_create_context(canvas.c_str(), &attrs);
    // Handles are positive; zero or a negative result code means failure, and context_ stays 0, so
    // open() remains false.
    if (ctx <= 0) {
        std::fprintf(stderr, "slots: no WebGL2 on %s (%d)\n", canvas.c_str(), static_cast<int>(ctx));
        return false;
    }
    context_ = static_cast<int>(ctx);
    emscripten_webgl_make_context_current(ctx);
    // Rows are read tightly packed. With the default of 4, a row of 3 one-byte pixels would be
    // taken as 4 bytes long.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    return true;
}

void GlCanvas::Begin() {
    emscripten_webgl_make_context_current(context_);
    emscripten_webgl_get_drawing_buffer_size(context_, &width_, &height_);
}

unsigned GlCanvas::Program(const char* vertexShader, const char* fragmentShader,
                           std::initializer_list<const char*> attributes) {
    const unsigned program = glCreateProgram();
    const unsigned vs = Compile(GL_VERTEX_SHADER, vertexShader), fs = Compile(GL_FRAGMENT_SHADER, fragmentShader);
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    unsigned location = 0;
    // Locations take effect only at linking, so they are bound before it.
    for (const char* name : attributes) glBindAttribLocation(program, location++, name);
    glLinkProgram(program);
    // Attached shaders are only marked here; GL frees them together with the program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        std::fprintf(stderr, "slots: the shaders do not link: %s\n", log);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

unsigned GlCanvas::NewTexture() {
    unsigned name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    // The default minifying filter expects mipmaps; this one needs only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return name;
}

void GlCanvas::Finish() const {
    if (!context_) return;
    emscripten_webgl_make_context_current(context_);
    glFinish();
}

std::array<std::uint8_t, 4> GlCanvas::PixelAt(float x, float y) const {
    std::array<std::uint8_t, 4> p{};
    // Before the first Begin the size is 0, and the answer is four zeros.
    if (!context_ || width_ <= 0 || height_ <= 0) return p;
    emscripten_webgl_make_context_current(context_);
    // The clamp keeps the far edge inside: x 1280 on a buffer 1280 wide becomes 1279.
    const int px = std::clamp(static_cast<int>(x * static_cast<float>(width_) / draw::kLogicalWidth), 0, width_ - 1);
    const int py = std::clamp(static_cast<int>(y * static_cast<float>(height_) / draw::kLogicalHeight), 0, height_ - 1);
    // GL counts rows from the bottom, so with height 720 the top row 0 is read as 719.
    glReadPixels(px, height_ - 1 - py, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
}

}  // namespace slots::web
