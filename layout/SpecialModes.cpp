/*
 * Forwards the special-mode queries to the full-page view and the freeform session it holds by
 * reference, and turns the full-page view off before freeform starts.
 */
#include "layout/SpecialModes.h"

#include "freeform/FreeformSession.h"
#include "layout/FullPageView.h"

SpecialModes::SpecialModes(FullPageView &fullPage, FreeformSession &freeform)
    : m_fullPage(fullPage), m_freeform(freeform)
{}

bool SpecialModes::isFreeformActive() const
{
    return m_freeform.isActive();
}

bool SpecialModes::isFullPageActive() const
{
    return m_fullPage.isActive();
}

void SpecialModes::leave()
{
    m_fullPage.turnOff();
    // Freeform is cancelled only while active; the full-page view above is turned off without that
    // check.
    if (m_freeform.isActive())
        m_freeform.cancel();
}

void SpecialModes::startFreeform()
{
    m_fullPage.turnOff();
    m_freeform.enter();
}
