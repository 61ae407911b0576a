#pragma once

// Controllers of the family as the protocol lets them answer over UDP: from the address and port
// the link names, from a second socket, from another address of the host, or bound to every
// address, from the one the system picks towards the driver. All on loopback addresses, which
// any user may bind.
#include "vexmarsimprocess.h"

#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUdpSocket>

struct AnsweringController
{
    const char *tag;
    QStringList options; // of the simulator, beside --udp 0
    const char *address; // the link names it, with the simulator's port
};

inline const QList<AnsweringController> &answeringControllers()
{
    static const QList<AnsweringController> controllers{
        {"own address and port", {}, "127.0.0.1"},
        {"another port", {"--reply-from", "127.0.0.1:0"}, "127.0.0.1"},
        {"another address", {"--listen", "127.0.0.5", "--reply-from", "127.0.0.6"}, "127.0.0.5"},
        {"every address", {"--listen", "0.0.0.0"}, "127.0.0.5"},
    };
    return controllers;
}

// The address the system sends from towards to.
inline QHostAddress sourceTowards(const QHostAddress &to)
{
    QUdpSocket probe;
    probe.connectToHost(to, 9);
    probe.waitForConnected(1000);
    return probe.localAddress();
}

// Whether a controller bound to every address answers a link that names address from another
// address: it answers from the one the system picks towards the driver's, which the driver
// picks towards address. Where it does not, such a case proves nothing.
inline bool everyAddressAnswersFromElsewhere(const QString &address)
{
    const QHostAddress named(address);
    return sourceTowards(sourceTowards(named)) != named;
}

// Starts sim over UDP with args for a link that names address; false, with a warning, when it
// does not start, or when bound to every address it would answer from address itself.
inline bool startAnswering(VexmarSimProcess &sim, const QStringList &args, const QString &address)
{
    if (!sim.startUdp(args)) {
        qWarning() << "simulator:" << sim.error();
        return false;
    }
    if (sim.address() == QLatin1String("0.0.0.0") && !everyAddressAnswersFromElsewhere(address)) {
        qWarning() << "replies to" << address << "would come from the same address";
        return false;
    }
    return true;
}
