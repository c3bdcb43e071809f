#pragma once

// Records the links the program hands to the desktop instead of opening a
// browser or mail program, while it lives.

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <vector>

class UrlCapture : public QObject
{
    Q_OBJECT

public:
    UrlCapture()
    {
        for (const QString& scheme : Schemes()) {
            QDesktopServices::setUrlHandler(scheme, this, "Open");
        }
    }
    ~UrlCapture() override
    {
        for (const QString& scheme : Schemes()) {
            QDesktopServices::unsetUrlHandler(scheme);
        }
    }

    std::vector<QString> opened;

public slots:
    void Open(const QUrl& url) { opened.push_back(url.toString()); }

private:
    static QStringList Schemes() { return {"http", "https", "mailto"}; }
};
