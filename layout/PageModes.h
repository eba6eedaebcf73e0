#pragma once
// The two modes in which the page on screen is not laid out by its design: freeform editing
// and the full-page view of a field. At most one is on; commands that change pages or leave the
// category end both first.
class FreeformSession;
class FullPageView;

class PageModes final
{
public:
    PageModes(FullPageView &fullPage, FreeformSession &freeform);

    bool isFreeformActive() const;
    bool isFullPageActive() const;
    bool isAnyActive() const { return isFreeformActive() || isFullPageActive(); }
    // The full-page view ends (the page is laid out again); freeform editing is cancelled.
    void leave();
    // Freeform editing of the page on screen starts, after the full-page view ended.
    void startFreeform();

    FullPageView &fullPage() { return m_fullPage; }
    FreeformSession &freeform() { return m_freeform; }

private:
    FullPageView &m_fullPage;
    FreeformSession &m_freeform;
};
