#pragma once
// The page design command: the design chooser for the page on screen, and giving a page the
// design chosen unless fields with content would go without the user's consent.
class CategorySession;
class Messages;
class PageStack;
class PageModes;
class UserSettings;

class PageDesignCommands final
{
public:
    PageDesignCommands(PageStack &pages, CategorySession &session, UserSettings &settings, Messages &messages,
                       PageModes &modes);

    // The chooser for the page on screen; nothing while freeform editing or the full-page view
    // is on, or when the category may not be changed.
    void openPageDesign();
    // The chooser without those checks; the chosen design is applied.
    void choosePageDesign();
    // Gives page a chosen design unless fields with content would go without consent; false
    // when the page stays as it was.
    bool applyChosenPageDesign(int page, int design);

private:
    PageStack &m_pages;
    CategorySession &m_session;
    UserSettings &m_settings;
    Messages &m_messages;
    PageModes &m_modes;
};
