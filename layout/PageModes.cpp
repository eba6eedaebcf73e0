/*
 * Forwards the mode queries to the full-page view and freeform session it holds by reference. Both
 * leaving and starting freeform turn the full-page view off first.
 */
#include "layout/PageModes.h"

#include "freeform/FreeformSession.h"
#include "layout/FullPageView.h"

PageModes::PageModes(FullPageView &fullPage, FreeformSession &freeform)
    : m_fullPage(fullPage), m_freeform(freeform)
{}

bool PageModes::isFreeformActive() const
{
    return m_freeform.isActive();
}

bool PageModes::isFullPageActive() const
{
    return m_fullPage.isActive();
}

void PageModes::leave()
{
    m_fullPage.turnOff();
    if (m_freeform.isActive())
        m_freeform.cancel();
}

void PageModes::startFreeform()
{
    m_fullPage.turnOff();
    m_freeform.enter();
}
