/*
 * Opens the design chooser for the page on screen and applies the design picked there. Opening is
 * refused while freeform editing or the full-page view is on, or when the category lock cannot be
 * taken. Applying compares the field counts of the old and new designs. It asks before dropping
 * fields only when the extra ones hold content and cannot simply be hidden.
 */
#include "layout/PageDesignCommands.h"

#include "layout/DesignChooser.h"
#include "layout/PageDesigns.h"
#include "layout/PageStack.h"
#include "layout/PageModes.h"
#include "model/ElementNames.h"
#include "platform/Messages.h"
#include "platform/PageContainer.h"
#include "platform/RichEdit.h"
#include "settings/UserSettings.h"
#include "storage/CategorySession.h"

PageDesignCommands::PageDesignCommands(PageStack &pages, CategorySession &session, UserSettings &settings,
                                       Messages &messages, PageModes &modes)
    : m_pages(pages), m_session(session), m_settings(settings), m_messages(messages), m_modes(modes)
{}

void PageDesignCommands::openPageDesign()
{
    if (m_modes.isFreeformActive() || m_modes.isFullPageActive())
        return;
    if (m_session.lockActualCategory())
        choosePageDesign();
}

void PageDesignCommands::choosePageDesign()
{
    // Stay-on-top is suspended only around the modal chooser, and it is resumed before the design
    // is applied.
    m_messages.suspendStayOnTop();
    // The container's page index is 0-based, and pages here are numbered from 1.
    const int page = m_pages.container()->pageIndex() + 1;
    const TUser &user = m_settings.values();
    const int chosen = DesignChooser::getDesignPage(m_pages.getPageDesign(page), user.userFontMain,
                                                    user.userWindowStayOnTop, m_messages.dialogParent());
    m_messages.resumeStayOnTop();
    applyChosenPageDesign(page, chosen);
}

bool PageDesignCommands::applyChosenPageDesign(int page, int design)
{
    const int old = m_pages.getPageDesign(page);
    // Returns false without any change when the same design comes back, which is also what a
    // cancelled chooser returns, or when a non-fixed design is given.
    if (design == old || !PageDesigns::isFixedDesign(design))
        return false;
    int used = 0;
    if (old == PageDesigns::FREEFORM) {
        // Freeform pages count the visible text fields, stopping at the first missing field
        // number.
        for (int m = 1; m <= kMaxFields; ++m) {
            RichEdit *t = m_pages.findPageTextField(page, m);
            if (!t)
                break;
            if (!t->isHidden())
                ++used;
        }
    } else {
        used = PageDesigns::getNumberOfFields(old);
    }
    const int wanted = PageDesigns::getNumberOfFields(design);
    // The conditions short-circuit in order, and the question is asked only when every earlier one
    // fails. With 6 fields in use and 4 wanted, fields 5 and 6 are checked for emptiness first.
    const bool apply = wanted >= used || m_pages.areFieldsEmpty(page, wanted + 1, used) || m_pages.hideEmptyFields(page, wanted)
        || m_messages.askYesNo(QStringLiteral("The chosen page design has fewer fields than the actual design.\r\n"
                                              "Do you want to apply it? Extra fields will be deleted!"));
    if (!apply)
        return false;
    m_pages.makePageDesign(page, design);
    for (int m = 1; m <= wanted; ++m) {
        RichEdit *t = m_pages.findPageTextField(page, m);
        if (!t)
            break;
        t->viewport()->update();
    }
    return true;
}
