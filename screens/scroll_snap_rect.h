#pragma once
// A paged scroll view: its content panel holds one child per page, laid out side by side; the
// view snaps to whole pages. A quick, short swipe turns one page; any other drag glides to the
// nearest page. Optional previous/next controls and page indicators.
#include <vector>

#include "platform/drag.h"
#include "platform/math.h"
#include "platform/object.h"
#include "platform/scroll.h"
#include "platform/sprite.h"
#include "platform/ui.h"

namespace slots {

class ScrollSnapRect : public platform::Behaviour<ScrollSnapRect>, public platform::DragHandler,
                       public platform::WheelHandler {
public:
    int startingPage = 0;
    float fastSwipeThresholdTime = 0.3f;
    int fastSwipeThresholdDistance = 100;
    float decelerationRate = 10.0f;
    platform::GameObject* prevButton = nullptr;
    platform::GameObject* nextButton = nullptr;
    platform::SpriteRef unselectedPage;
    platform::SpriteRef selectedPage;
    platform::GameObject* pageSelectionIcons = nullptr;

    int _fastSwipeThresholdMaxLimit = 0;
    platform::Transform* _container = nullptr;
    bool _horizontal = true;
    int _pageCount = 0;
    int _currentPage = 0;
    bool _lerp = false;
    platform::Vec2 _lerpTo{};
    std::vector<platform::Vec2> _pagePositions;
    bool _dragging = false;
    float _timeStamp = 0;
    platform::Vec2 _startPosition{};
    bool _showPageSelection = false;
    int _previousPageSelectionIndex = -1;
    std::vector<platform::Image*> _pageSelectionImages;

    void Start() override;
    void Update() override;

    void NextScreen() { LerpToPage(_currentPage + 1); }
    void PreviousScreen() { LerpToPage(_currentPage - 1); }
    // Glides to page n (clamped to the pages there are).
    void LerpToPage(int aPageIndex);
    // Shows page n at once (clamped).
    void SetPage(int aPageIndex);
    // The page nearest the content's position; the lower one on a tie.
    int GetNearestPage() const;

    // A notch down shows the next page, up the previous one.
    bool OnWheel(float notches) override;

    void OnBeginDrag(const platform::PointerEventData& e) override;
    void OnDrag(const platform::PointerEventData& e) override;
    void OnEndDrag(const platform::PointerEventData& e) override;
    bool OnMessage(std::string_view name, const platform::MessageArg& arg) override;

private:
    void SetPagePositions();
    void InitPageSelection();
    void SetPageSelection(int aPageIndex);
    platform::Vec2 ContentPosition() const;
    void SetContentPosition(platform::Vec2 p);
    platform::ScrollRect* scroll_ = nullptr;
};

}  // namespace slots
