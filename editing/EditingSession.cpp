/*
 * Records which element last had the focus, keeping at most one of the text field and the line set
 * at any time.
 */
#include "editing/EditingSession.h"

void EditingSession::setLastTextField(RichEdit *field)
{
    m_lastTextField = field;
    m_lastLine = nullptr;
}

void EditingSession::setLastLine(SingleLineEdit *line)
{
    m_lastLine = line;
    m_lastTextField = nullptr;
}

void EditingSession::clearLastElements()
{
    m_lastLine = nullptr;
    m_lastTextField = nullptr;
}
