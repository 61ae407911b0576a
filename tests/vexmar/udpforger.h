#pragma once

// Another local user's process that sends datagrams to this test process's UDP sockets, as
// anyone on a network may: the controller's replies must still be told from them.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// The local UDP ports of this process's sockets, as /proc/net/udp lists them to every user of the
// machine; the sockets are told apart from other processes' by their inodes.
inline QList<quint16> udpPortsOfThisProcess()
{
    QSet<QByteArray> inodes;
    for (const QString &fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System)) {
        char target[64] = {};
        const QByteArray path = QByteArrayLiteral("/proc/self/fd/") + fd.toLatin1();
        const ssize_t n = ::readlink(path.constData(), target, sizeof target - 1);
        const QByteArray link(target, n > 0 ? int(n) : 0);
        if (link.startsWith("socket:["))
            inodes.insert(link.mid(8, link.size() - 9));
    }
    QList<quint16> ports;
    QFile table(QStringLiteral("/proc/net/udp"));
    if (!table.open(QIODevice::ReadOnly))
        return ports;
    table.readLine(); // the header
    for (QByteArray line = table.readLine(); !line.isEmpty(); line = table.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 9 && inodes.contains(fields.at(9)))
            ports << quint16(fields.at(1).split(':').value(1).toUInt(nullptr, 16));
    }
    return ports;
}

// Another local user's process: sends one datagram, over and over, from a socket of its own on
// fromAddress to every UDP port of 127.0.0.1 this process holds, faster than a controller answers.
class UdpForger
{
public:
    UdpForger(const QString &fromAddress, QByteArray datagram)
        : m_datagram(std::move(datagram))
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, fromAddress.toLatin1().constData(), &local.sin_addr);
        socklen_t size = sizeof local;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), size) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &size) != 0)
            return;
        m_ownPort = ntohs(local.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~UdpForger()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isRunning() const { return m_ownPort != 0; }
    // The port it sends from.
    quint16 port() const { return m_ownPort; }
    // Datagrams sent to a port of this process other than the forger's own.
    int sent() const { return m_sent; }

private:
    void run()
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (!m_stop) {
            for (quint16 port : udpPortsOfThisProcess()) {
                if (port == m_ownPort)
                    continue;
                to.sin_port = htons(port);
                if (::sendto(m_fd, m_datagram.constData(), size_t(m_datagram.size()), 0,
                             reinterpret_cast<const sockaddr *>(&to), sizeof to)
                    == m_datagram.size())
                    ++m_sent;
            }
            // Paced, not spinning: still many times within a controller's turn-around.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    QByteArray m_datagram;
    int m_fd = -1;
    quint16 m_ownPort = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    std::thread m_thread;
};
