#pragma once
// A web page that reaches out: it references a server on the loopback address that nobody may
// connect to, an image outside its own folder (by file URL and by "../"), and one image beside it.
// Tests convert it and then ask the listener whether the office connected, and the PDF which images
// it holds (told apart by their sizes: 30 x 20 beside the page, 50 x 40 outside). For tests only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "testsupport/test_support.h"

namespace testsupport {

// A listening TCP socket on 127.0.0.1 at a free port, never accepting by itself.
class LoopbackListener {
public:
    LoopbackListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd_);
            fd_ = -1;
            return;
        }
        address_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    }
    ~LoopbackListener() {
        if (fd_ >= 0) ::close(fd_);
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool IsListening() const { return fd_ >= 0; }
    // "http://127.0.0.1:<port>".
    const std::string& Address() const { return address_; }
    // True when someone connected since the listener was made.
    bool WasConnected() {
        const int request = ::accept(fd_, nullptr, nullptr);
        if (request < 0) return false;
        ::close(request);
        return true;
    }

private:
    int fd_ = -1;
    std::string address_;
};

// A one-colour 24-bit BMP image: its size tells it apart in a PDF's image list.
inline std::string SolidBmp(int width, int height) {
    const int row = (width * 3 + 3) / 4 * 4;
    const auto le32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    std::string bmp = "BM" + le32(54 + row * height) + le32(0) + le32(54) + le32(40) + le32(width) + le32(height);
    bmp +=
        std::string("\x01\x00\x18\x00", 4) + le32(0) + le32(row * height) + le32(2835) + le32(2835) + le32(0) + le32(0);
    for (int y = 0; y < height; ++y) {
        std::string line;
        for (int x = 0; x < width; ++x) line += std::string("\x20\x80\x40", 3);
        line.resize(static_cast<std::size_t>(row), '\0');
        bmp += line;
    }
    return bmp;
}

// Writes root/pageFolder/page.html holding text, with inside.bmp beside it, secret.bmp in
// root/outside, and references to both images, to a style sheet and an image on server, and to
// the secret image by file URL and by "../outside". The page's path.
inline std::string WriteReachingPage(const std::string& root, const std::string& pageFolder, const std::string& server,
                                     const std::string& text) {
    std::filesystem::create_directories(root + "/" + pageFolder);
    std::filesystem::create_directories(root + "/outside");
    WriteFile(root + "/" + pageFolder + "/inside.bmp", SolidBmp(30, 20));
    WriteFile(root + "/outside/secret.bmp", SolidBmp(50, 40));
    const std::string page = root + "/" + pageFolder + "/page.html";
    WriteFile(page, "<html><head><link rel=\"stylesheet\" href=\"" + server + "/style.css\"></head><body><p>" + text +
                        "</p><img src=\"inside.bmp\"><img src=\"" + server + "/remote.png\"><img src=\"file://" + root +
                        "/outside/secret.bmp\"><img src=\"../outside/secret.bmp\"></body></html>");
    return page;
}

}  // namespace testsupport
