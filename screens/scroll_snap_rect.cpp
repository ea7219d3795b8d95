/*
 * Snaps a content panel to whole pages. Start measures the view, lays out the pages and records
 * the content position that centres each one; paging then comes down to choosing an index into
 * that table. LerpToPage only sets a target and a flag, and Update moves the content a little each
 * frame until it can land exactly. Swipes, wheel notches and the arrow buttons all end in
 * LerpToPage, and a new drag cancels a glide under way. The page icons follow the content's
 * position while it moves, not the target page.
 */
#include "screens/scroll_snap_rect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine.h"

namespace slots {

using namespace platform;

namespace {
float SqrDistance(Vec2 a, Vec2 b) {
    const Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}
}  // namespace

Vec2 ScrollSnapRect::ContentPosition() const {
    return _container ? Vec2{_container->localPosition.x, _container->localPosition.y} : Vec2{};
}

void ScrollSnapRect::SetContentPosition(Vec2 p) {
    if (!_container) return;
    _container->localPosition.x = p.x;
    _container->localPosition.y = p.y;
}

void ScrollSnapRect::Start() {
    scroll_ = gameObject()->GetComponent<ScrollRect>();
    _container = scroll_ ? scroll_->content : nullptr;
    _pageCount = _container ? _container->childCount() : 0;

    if (scroll_ && scroll_->horizontal && !scroll_->vertical) {
        _horizontal = true;
    } else if (scroll_ && !scroll_->horizontal && scroll_->vertical) {
        _horizontal = false;
    } else {
        Log().Warning("Confusing setting of horizontal/vertical direction. Default set to horizontal.");
        _horizontal = true;
    }
    _lerp = false;

    // The order matters: SetPage indexes the positions filled here, and SetPageSelection needs the
    // images that InitPageSelection gathers.
    SetPagePositions();
    SetPage(startingPage);
    InitPageSelection();
    if (_showPageSelection) SetPageSelection(_currentPage);

    if (nextButton)
        if (auto* b = nextButton->GetComponent<Button>()) b->AddOnClick([self = Ref<ScrollSnapRect>(this)] {
                if (self) self->NextScreen();
            });
    if (prevButton)
        if (auto* b = prevButton->GetComponent<Button>()) b->AddOnClick([self = Ref<ScrollSnapRect>(this)] {
                if (self) self->PreviousScreen();
            });
}

void ScrollSnapRect::SetPagePositions() {
    const Vec2 view = scroll_ ? scroll_->size : Vec2{};
    const int pageSize = static_cast<int>(_horizontal ? view.x : view.y);
    const int containerSize = _pageCount * pageSize;
    // A swipe as long as a whole page or longer no longer counts as a fast one; OnEndDrag then
    // goes by the nearest page.
    _fastSwipeThresholdMaxLimit = pageSize;

    if (scroll_) {
        scroll_->contentSize = _horizontal ? Vec2{static_cast<float>(containerSize), 0}
                                           : Vec2{0, static_cast<float>(containerSize)};
    }
    // The pages are placed about the content's centre. Three pages in a view 800 wide make 2400 in
    // all, with a half of 1200, so they sit at x = -800, 0 and 800. Vertical pages run from the
    // top down: 800, 0, -800.
    const int half = containerSize / 2;
    SetContentPosition(_horizontal ? Vec2{static_cast<float>(half), 0} : Vec2{0, static_cast<float>(half)});

    _pagePositions.clear();
    for (int i = 0; i < _pageCount; ++i) {
        Transform* page = _container->GetChild(i);
        Vec2 pos{};
        if (_horizontal) pos.x = static_cast<float>(pageSize / 2 - half + i * pageSize);
        else pos.y = static_cast<float>(half - pageSize / 2 - i * pageSize);
        page->localPosition.x = pos.x;
        page->localPosition.y = pos.y;
        // The content must move opposite to a page's offset to centre that page: the page at -800
        // is shown with the content at 800.
        _pagePositions.push_back(Vec2{} - pos);
    }
}

void ScrollSnapRect::SetPage(int aPageIndex) {
    // Without pages the upper bound below would be -1, less than the lower one, which std::clamp
    // does not allow.
    if (_pageCount == 0) return;
    aPageIndex = std::clamp(aPageIndex, 0, _pageCount - 1);
    SetContentPosition(_pagePositions[static_cast<std::size_t>(aPageIndex)]);
    _currentPage = aPageIndex;
}

void ScrollSnapRect::LerpToPage(int aPageIndex) {
    if (_pageCount == 0) return;
    aPageIndex = std::clamp(aPageIndex, 0, _pageCount - 1);
    _lerpTo = _pagePositions[static_cast<std::size_t>(aPageIndex)];
    _lerp = true;
    // The target counts as current at once, before the glide arrives, so two quick presses of next
    // from page 0 lead to page 2.
    _currentPage = aPageIndex;
}

// Compares squared distances, which rank the pages the same without a square root. With no pages
// it returns _currentPage.
int ScrollSnapRect::GetNearestPage() const {
    const Vec2 here = ContentPosition();
    int nearest = _currentPage;
    float best = 0;
    for (int i = 0; i < static_cast<int>(_pagePositions.size()); ++i) {
        const float d = SqrDistance(_pagePositions[static_cast<std::size_t>(i)], here);
        if (i == 0 || d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void ScrollSnapRect::InitPageSelection() {
    _showPageSelection = unselectedPage != nullptr && selectedPage != nullptr;
    if (!_showPageSelection) return;
    // Icon i stands for page i, so the counts must agree; otherwise the indicators are turned off.
    if (pageSelectionIcons && pageSelectionIcons->transform.childCount() == _pageCount) {
        _previousPageSelectionIndex = -1;
        _pageSelectionImages.clear();
        for (int i = 0; i < _pageCount; ++i) {
            auto* image = pageSelectionIcons->transform.GetChild(i)->gameObject->GetComponent<Image>();
            if (!image) Log().Warning("Page selection icon at position " + std::to_string(i) + " is missing Image component");
            // A missing image is stored as null to keep the later icons in line with their pages;
            // SetPageSelection skips nulls.
            _pageSelectionImages.push_back(image);
        }
    } else {
        _showPageSelection = false;
        Log().Warning("Different count of pages and selection icons - will not show page selection");
    }
}

void ScrollSnapRect::SetPageSelection(int aPageIndex) {
    if (_previousPageSelectionIndex == aPageIndex) return;
    if (aPageIndex < 0 || aPageIndex >= static_cast<int>(_pageSelectionImages.size())) return;
    // The index is -1 until a first icon has been marked, and then there is none to set back.
    if (_previousPageSelectionIndex >= 0)
        if (Image* prev = _pageSelectionImages[static_cast<std::size_t>(_previousPageSelectionIndex)])
            prev->sprite = unselectedPage;
    if (Image* now = _pageSelectionImages[static_cast<std::size_t>(aPageIndex)]) now->sprite = selectedPage;
    _previousPageSelectionIndex = aPageIndex;
}

bool ScrollSnapRect::OnWheel(float notches) {
    if (notches < 0) NextScreen();
    else if (notches > 0) PreviousScreen();
    return notches != 0;
}

void ScrollSnapRect::Update() {
    // The arrows grey out at the ends: nothing lies beyond.
    auto lock = [](platform::GameObject* arrow, bool usable) {
        if (auto* b = arrow ? arrow->GetComponent<Button>() : nullptr) b->interactable = usable;
    };
    lock(prevButton, _currentPage > 0);
    lock(nextButton, _currentPage + 1 < _pageCount);
    if (!_lerp) return;
    // Capped at 1 so that a long frame lands on the target instead of passing it: at a rate of 10,
    // a frame of 0.2 s would otherwise give 2.
    const float t = std::min(decelerationRate * static_cast<float>(Engine::Current().deltaTime()), 1.0f);
    const Vec2 here = ContentPosition();
    SetContentPosition(here + (_lerpTo - here) * t);
    // Each step covers only a share of the remaining way, so the glide is ended by hand within
    // half a unit (0.25 is 0.5 squared).
    if (SqrDistance(ContentPosition(), _lerpTo) < 0.25f) {
        SetContentPosition(_lerpTo);
        _lerp = false;
        if (scroll_) scroll_->StopMovement();
    }
    if (_showPageSelection) SetPageSelection(GetNearestPage());
}

void ScrollSnapRect::OnBeginDrag(const PointerEventData&) {
    // Without this, Update would keep pulling the content towards the old target during the drag.
    _lerp = false;
    _dragging = false;
}

void ScrollSnapRect::OnDrag(const PointerEventData&) {
    // The first OnDrag, not OnBeginDrag, fixes the time and position a swipe is measured from.
    if (!_dragging) {
        _dragging = true;
        _timeStamp = static_cast<float>(Now());
        _startPosition = ContentPosition();
    } else if (_showPageSelection) {
        SetPageSelection(GetNearestPage());
    }
}

void ScrollSnapRect::OnEndDrag(const PointerEventData&) {
    const Vec2 here = ContentPosition();
    // Positive means forward on either axis: the content moves left (x falls) or up (y rises)
    // towards later pages. Dragging it from x = 0 to -150 gives 150.
    const float difference = _horizontal ? _startPosition.x - here.x : here.y - _startPosition.y;
    const float lasted = static_cast<float>(Now()) - _timeStamp;
    const float size = std::abs(difference);
    // With the default thresholds and a page of 800, 150 units in 0.2 s turn a page; the same 150
    // in 0.5 s glide back, as the old page is still the nearest.
    if (lasted < fastSwipeThresholdTime && size > static_cast<float>(fastSwipeThresholdDistance) &&
        size < static_cast<float>(_fastSwipeThresholdMaxLimit)) {
        if (difference > 0) NextScreen();
        else PreviousScreen();
    } else {
        LerpToPage(GetNearestPage());
    }
    _dragging = false;
}

// The two paging messages with a page number need an int argument; with another type they are
// reported as not handled, like an unknown name.
bool ScrollSnapRect::OnMessage(std::string_view name, const MessageArg& arg) {
    if (name == "NextScreen") NextScreen();
    else if (name == "PreviousScreen") PreviousScreen();
    else if (name == "LerpToPage" && std::holds_alternative<int>(arg)) LerpToPage(std::get<int>(arg));
    else if (name == "SetPage" && std::holds_alternative<int>(arg)) SetPage(std::get<int>(arg));
    else return false;
    return true;
}

}  // namespace slots
