#pragma once

// While it lives, Qt's own messages are held back; when Qt finds no display
// to start on (a start from an SSH shell or a cron job), the program ends
// with status 1 and one line saying that it needs a desktop session, instead
// of Qt's lines and an abort. Made around the making of the application
// object; its end passes on what was held.
class HeldStartMessages
{
public:
    HeldStartMessages();
    ~HeldStartMessages();
    HeldStartMessages(const HeldStartMessages&) = delete;
    HeldStartMessages& operator=(const HeldStartMessages&) = delete;
};
