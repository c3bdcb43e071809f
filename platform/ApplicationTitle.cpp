#include "platform/ApplicationTitle.h"

std::string ApplicationTitle(const std::string& executablePath)
{
    const std::size_t slash = executablePath.find_last_of('/');
    std::string title =
        slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    title = title.substr(0, title.find('.'));
    // Only ASCII letters are folded: a byte-wise fold would corrupt multi-byte text.
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') {
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
        }
    }
    return title;
}
