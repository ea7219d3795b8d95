#pragma once
// Text labels drawn with one TrueType face (DejaVu Sans by default). A label's layout (its
// coloured pieces, wrapped to the label's width) is made once per text and size and kept
// while it is drawn; pieces are rendered white and tinted when drawn.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/desktop/draw_names.h"
#include "platform/math.h"

namespace slots::desktop {

class TextRenderer {
public:
    TextRenderer(SDL_Renderer* renderer, std::string fontFile);
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // False when the font could not be opened (then nothing is drawn).
    bool ok() const { return ok_; }

    struct Label {
        const std::string* text = nullptr;
        int fontSize = 28;
        bool rich = true;
        platform::Vec2 boxSize{200, 40};  // unscaled; the width is where lines wrap
        platform::Vec2 centre{};          // surface position of the box's centre
        platform::Vec2 scale{1, 1};
        double angle = 0;                 // degrees, clockwise on the surface
        platform::Color color = platform::Color::White();
        float alpha = 1;
        bool shadow = true;
        bool alignLeft = false;           // the lines start at the box's left edge
    };
    // Draws the label centred in its box (every line centred, the block centred vertically).
    void Draw(const Label& label);
    // The size of one line of plain text at a font size.
    platform::Vec2 Measure(const std::string& text, int fontSize);
    // Ends a frame: drops layouts not drawn for a while.
    void EndFrame();
    std::size_t cachedLayouts() const { return layouts_.size(); }

private:
    struct Piece {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        float x = 0;
        int line = 0;
        std::optional<platform::Color> color;
    };
    struct Layout {
        std::vector<Piece> pieces;
        std::vector<float> lineWidths;
        int lineSkip = 0;
        std::uint64_t lastUsed = 0;
    };
    TTF_Font* Font(int size);
    Layout& GetLayout(const std::string& text, int size, bool rich, float wrapWidth);
    static void Free(Layout& l);

    SDL_Renderer* renderer_;
    std::string fontFile_;
    bool ok_ = false;
    std::map<int, TTF_Font*> fonts_;
    std::unordered_map<std::string, Layout> layouts_;
    std::uint64_t frame_ = 1;
};

}  // namespace slots::desktop
