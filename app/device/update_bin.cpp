/*
 * Drives firmware uploads and controller commands from the firmware page over either MQTT or the
 * serial link. A button goes through runPageAction, which checks that no upload runs and the
 * chosen channel is connected, and then either publishes a packet or runs a blocking serial
 * dialogue. Controller replies from either channel reach onReceived, which classifies them and
 * passes block requests to answerRequest; that method asks the matching FirmwareUpload for the
 * next block and sends it back on the channel the request came from. Each MQTT upload has its own
 * single-shot timer that ends it when the controller goes silent. Serial bytes that arrive between
 * dialogues are cut into packets by an idle framer.
 */
#include "update_bin.h"

#include "devicelink.h"
#include "devicelog.h"
#include "dialogsetlink.h"
#include "fwpacket.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// Text shown for a payload that is no FW packet: its bytes up to the first zero byte.
QString payloadText(const QByteArray &payload)
{
    // indexOf gives -1 when there is no zero byte, so the whole payload is used. For example,
    // "ab\0cd" shows as "ab".
    const int zero = payload.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? payload : payload.left(zero));
}

} // namespace

// The localhost:1883 given here is a placeholder; connectBroker sets the host, port, id and
// credentials from config.ini before each connect.
Update_Bin::Update_Bin(MainWindow *mainWindow, Ui_MainWindow *ui)
    : QMainWindow(nullptr)
    , mainWindow(mainWindow)
    , ui(ui)
    ,
    // No parent: the client lives as long as the updater. Connecting is always explicit.
    client(new QMQTT::Client(QHostAddress::LocalHost, 1883, nullptr))
{
    connect(client, &QMQTT::Client::connected, this, &Update_Bin::onconnect);
    connect(client, &QMQTT::Client::disconnected, this, &Update_Bin::onDisconnected);
    // The QoS byte of the subscribed signal is dropped; only the topic is logged.
    connect(client, &QMQTT::Client::subscribed, this,
            [this](const QString &topic, quint8) { onSubscribed(topic); });
    connect(client, &QMQTT::Client::received, this, &Update_Bin::onReceived);
    connect(client, &QMQTT::Client::error, this, &Update_Bin::onClientError);

    connect(ui->pb_Connect, &QPushButton::clicked, this, &Update_Bin::on_pb_Connect_clicked);
    connect(ui->pb_Disconnect, &QPushButton::clicked, this, &Update_Bin::on_pb_Disconnect_clicked);
    connect(ui->pb_openfile, &QPushButton::clicked, this, &Update_Bin::on_pb_openfile_clicked);
    connect(ui->pb_update, &QPushButton::clicked, this, &Update_Bin::on_pb_update_clicked);
    connect(ui->pb_reboot, &QPushButton::clicked, this, &Update_Bin::on_pb_reboot_clicked);
    connect(ui->pb_openfile_vexmar, &QPushButton::clicked, this,
            &Update_Bin::on_pb_openfile_vexmar_clicked);
    connect(ui->pb_update_vexmar, &QPushButton::clicked, this,
            &Update_Bin::on_pb_update_vexmar_clicked);
    connect(ui->pb_reboot_vexmar, &QPushButton::clicked, this,
            &Update_Bin::on_pb_reboot_vexmar_clicked);
    connect(ui->pb_version, &QPushButton::clicked, this, &Update_Bin::on_pb_version_clicked);

    ui->progressBar->setValue(0);
    ui->progressBar_vexmar->setValue(0);

    // Once the line has been quiet for replyMs, the piece the framer still holds is judged as it
    // stands, so a request cut short is not held forever.
    m_idleSilence.setSingleShot(true);
    m_idleSilence.setInterval(FirmwareSerialExchange::replyMs);
    connect(&m_idleSilence, &QTimer::timeout, this, [this] {
        for (const QByteArray &piece : m_idleFramer.takeRest())
            hearSerialPacket(piece);
    });

    // Each image gets its own request-wait timer. On timeout the upload ends only if it still runs
    // over MQTT, so a timeout that arrives after the upload ended or changed channel does nothing.
    for (FirmwareUpload *upload : {&m_appUpload, &m_osUpload}) {
        QTimer *wait = requestWait(*upload);
        wait->setSingleShot(true);
        wait->setInterval(mqttRequestWaitMs);
        connect(wait, &QTimer::timeout, this, [this, upload] {
            if (runsOverMqtt(*upload))
                endUnfinished(*upload, tr("控制器不再请求数据"));
        });
    }
}

Update_Bin::~Update_Bin()
{
    // Nothing of the client may call back into a page that is going.
    QObject::disconnect(client, nullptr, this, nullptr);
    client->disconnectFromHost();
    delete client;
    client = nullptr;
}

// Any image other than App maps to the OS timer; the other per-image mappers below split the same
// way.
QTimer *Update_Bin::requestWait(const FirmwareUpload &upload)
{
    return upload.image() == FirmwareImage::App ? &m_appRequestWait : &m_osRequestWait;
}

QPushButton *Update_Bin::updateButton(const FirmwareUpload &upload) const
{
    return upload.image() == FirmwareImage::App ? ui->pb_update : ui->pb_update_vexmar;
}

// App is checked first. An empty result means no upload runs, which refuseDuringUpload relies on.
QString Update_Bin::runningUploadName() const
{
    for (const FirmwareUpload *upload : {&m_appUpload, &m_osUpload}) {
        if (upload->isRunning())
            return updateButton(*upload)->text();
    }
    return QString();
}

void Update_Bin::stopUploads()
{
    // A serial dialogue is only asked to stop here; the upload it carries is ended by startUpload
    // once run returns.
    if (m_serialExchange)
        m_serialExchange->stop();
    endMqttUploads(tr("退出程序前停止"));
}

void Update_Bin::endMqttUploads(const QString &reason)
{
    for (FirmwareUpload *upload : {&m_appUpload, &m_osUpload}) {
        if (runsOverMqtt(*upload))
            endUnfinished(*upload, reason);
    }
}

bool Update_Bin::runsOverMqtt(const FirmwareUpload &upload) const
{
    return upload.isRunning() && upload.channel() == Channel::Mqtt;
}

void Update_Bin::uploadStateChanged(FirmwareUpload &upload)
{
    // start() restarts a running timer, so each call during an MQTT upload gives the controller a
    // full mqttRequestWaitMs again.
    QTimer *wait = requestWait(upload);
    if (runsOverMqtt(upload))
        wait->start();
    else
        wait->stop();
    // Runs after the timer is set so the main window's gating sees the upload's new running state.
    mainWindow->deviceJobChanged();
}

quint16 Update_Bin::calcCrc16(const quint8 *data, quint16 length)
{
    return ::calcCrc16(data, length);
}

void Update_Bin::appendLog(const QString &text)
{
    // As plain text: a controller's payload must not be rendered as markup.
    QTextDocument *document = ui->textBrowser->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // Without this check the first log line would sit below an empty block.
    if (!document->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    QScrollBar *bar = ui->textBrowser->verticalScrollBar();
    // Keeps the newest line in view.
    bar->setValue(bar->maximum());
}

QStringList Update_Bin::keptFieldTexts() const
{
    // The order must match the fields array in restoreFieldTexts: six texts, matched by position.
    return {ui->devesn->text(),  ui->filepath->text(),       ui->filepath_vexmar->text(),
            ui->version->text(), ui->version_vexmar->text(), ui->lineEdit_binpath->text()};
}

void Update_Bin::restoreFieldTexts(const QStringList &texts)
{
    QLineEdit *const fields[] = {ui->devesn,  ui->filepath,       ui->filepath_vexmar,
                                 ui->version, ui->version_vexmar, ui->lineEdit_binpath};
    // Extra texts beyond six are ignored, and fields with no text given keep what they hold.
    for (int i = 0; i < texts.size() && i < int(std::size(fields)); ++i)
        fields[i]->setText(texts.at(i));
}

Update_Bin::Channel Update_Bin::chosenChannel() const
{
    return ui->button_MQTT->isChecked() ? Channel::Mqtt : Channel::Serial;
}

bool Update_Bin::refuseDuringUpload()
{
    const QString job = runningUploadName();
    if (job.isEmpty())
        return false;
    mainWindow->refuseForJob(job);
    return true;
}

void Update_Bin::runPageAction(const QPushButton *button, const std::function<void()> &action)
{
    if (refuseDuringUpload())
        return;
    // The connection check runs inside the serial lock on that path, so it sees the link as it
    // stands when the action runs.
    const auto whenConnected = [this, &action] {
        if (!refuseUnconnectedChannel())
            action();
    };
    // MQTT needs no serial lock unless a serial dialogue is running, in which case the lock
    // refuses the action.
    if (chosenChannel() == Channel::Mqtt && !m_serialExchange) {
        whenConnected();
        return;
    }
    // Serial is chosen, or a serial dialogue is under way while MQTT is chosen.
    mainWindow->runSerialOperation(button, whenConnected);
}

bool Update_Bin::refuseUnconnectedChannel()
{
    if (chosenChannel() == Channel::Serial)
        return refuseClosedSerialLink();
    // Published without a connection a packet goes nowhere, and an upload would wait for
    // requests that cannot come.
    if (client->isConnectedToHost())
        return false;
    mainWindow->showDeviceNotice(
        [this] { return tr("MQTT 未连接，请先点击“%1”").arg(ui->pb_Connect->text()); },
        MainWindow::deviceNoticeMs);
    return true;
}

bool Update_Bin::refuseClosedSerialLink()
{
    if (mainWindow->isDeviceLinkOpen())
        return false;
    mainWindow->showDeviceNotice(
        [this] { return tr("串口未连接，请先点击“%1”").arg(ui->pb_Connect->text()); },
        MainWindow::deviceNoticeMs);
    return true;
}

void Update_Bin::sendCommand(const QByteArray &packet, int replyWaitMs)
{
    // Only the chosen channel is used; nothing is sent on the other.
    if (chosenChannel() == Channel::Mqtt)
        publish(packet);
    else
        runSerialExchange(packet, replyWaitMs);
}

int Update_Bin::runSerialExchange(const QByteArray &packet, int replyWaitMs)
{
    // The window is painted and the bar moves while the dialogue runs; the serial lock, which
    // the caller holds, refuses the device buttons meanwhile.
    FirmwareSerialExchange exchange(
        mainWindow->deviceLink(),
        [this](const QByteArray &reply) {
            // While this flag is set, onReceived treats the reply as serial. This makes a block
            // request answer through the exchange and stops the retain check from applying.
            m_handingOver = true;
            onReceived(QMQTT::Message(0, QString(), reply));
            m_handingOver = false;
        },
        [] { QCoreApplication::processEvents(); });
    // The exchange lives on this stack frame. The pointer is valid only during run() and is
    // cleared right after, so answerRequest and stopUploads reach it only while it runs.
    m_serialExchange = &exchange;
    const int result = exchange.run(packet, replyWaitMs);
    m_serialExchange = nullptr;
    // The line counts as lost when the exchange saw it fail, or when the write went through yet
    // the link is now closed. A failed write alone does not count as a lost line.
    m_serialLineLost
        = exchange.lineFailed() || (!exchange.writeFailed() && !mainWindow->deviceLink()->isOpen());
    m_serialEndWaitMs = exchange.waitMs();
    return result;
}

void Update_Bin::hearSerialLine(const QByteArray &bytes)
{
    // feed returns every complete packet; the unfinished rest stays in the framer.
    for (const QByteArray &packet : m_idleFramer.feed(bytes))
        hearSerialPacket(packet);
    // Each new chunk with a rest pending restarts the silence wait, so the rest is judged only
    // after a full quiet replyMs.
    if (m_idleFramer.hasRest())
        m_idleSilence.start();
    else
        m_idleSilence.stop();
}

void Update_Bin::forgetSerialLine()
{
    m_idleSilence.stop();
    // Begun pieces are dropped here and appear only in the debug log, never as requests.
    const QList<QByteArray> begun = m_idleFramer.takeRest();
    for (const QByteArray &piece : begun)
        qCDebug(lcDevice) << "serial link: dropped a packet begun before a job:"
                          << piece.toHex(' ');
}

void Update_Bin::hearSerialPacket(const QByteArray &packet)
{
    // No upload runs on the serial link outside an exchange: a request here gets nothing.
    const FwReply reply = FwReply::recognise(packet);
    // Only block requests are acted on. They go to answerRequest on the serial channel, which with
    // no matching serial upload reports Ended and logs once per burst.
    if (reply.kind == FwReply::AppBlockRequest)
        answerRequest(m_appUpload, reply.requestIndex, Channel::Serial);
    else if (reply.kind == FwReply::OsBlockRequest)
        answerRequest(m_osUpload, reply.requestIndex, Channel::Serial);
    else
        qCDebug(lcDevice) << "serial link, no exchange under way: dropped" << packet.toHex(' ');
}

void Update_Bin::publish(const QByteArray &packet)
{
    // The down topic of the id as it reads now; the page does not check the connection.
    const QMQTT::Message message(messageId, otaDownTopic(ui->devesn->text()), packet, 0, false,
                                 false);
    // quint16 wraps from 65535 back to 0.
    ++messageId;
    client->publish(message);
}

void Update_Bin::onconnect()
{
    appendLog(QStringLiteral("connected"));
    // The session is clean, so the broker keeps no subscription across a reconnect. Subscribing on
    // every connected signal, including auto-reconnects, restores it.
    client->subscribe(otaUpTopic(ui->devesn->text()), 0);
}

void Update_Bin::onDisconnected()
{
    appendLog(QStringLiteral("disconnected"));
    // The block in flight is lost with the connection: the controller will not ask again.
    endMqttUploads(tr("与 MQTT 服务器的连接断开"));
}

void Update_Bin::onSubscribed(QString topic)
{
    appendLog(QStringLiteral("subscribed ") + topic);
}

void Update_Bin::onClientError(int code)
{
    appendLog(tr("MQTT 错误 %1：%2").arg(code).arg(client->errorString()));
}

// The page has no timer; the slot stays for the signal table.
void Update_Bin::TimerTimeOut() {}

void Update_Bin::onReceived(QMQTT::Message message)
{
    // A reply handed over from a serial exchange comes here as a Message with id 0 and an empty
    // topic.
    const QByteArray payload = message.payload();
    // A block answers on the channel its request came from.
    const Channel from = m_handingOver ? Channel::Serial : Channel::Mqtt;
    // A retained message is what someone left on the topic, maybe long ago: old news, never a
    // request of the controller now.
    if (from == Channel::Mqtt && message.retain()) {
        qCDebug(lcDevice) << "retained message on" << message.topic()
                          << "ignored:" << payload.toHex(' ');
        return;
    }
    // Checks the packet's framing and CRC and tells a block request, an error report and a version
    // reply apart.
    const FwReply reply = FwReply::recognise(payload);
    switch (reply.kind) {
    case FwReply::NotFw:
        // Payloads that are not FW packets, such as controller text, are logged up to their first
        // zero byte.
        if (!payload.isEmpty())
            appendLog(payloadText(payload));
        return;
    case FwReply::BadCrc:
        appendLog(tr("FW crc 错误"));
        return;
    case FwReply::ErrorReport:
        appendLog(tr("错误代码:") + QString::number(reply.errorCode));
        return;
    case FwReply::AppBlockRequest:
        // The request is answered on the channel it came in on, so a serial request is never
        // answered over MQTT.
        answerRequest(m_appUpload, reply.requestIndex, from);
        return;
    case FwReply::OsBlockRequest:
        answerRequest(m_osUpload, reply.requestIndex, from);
        return;
    case FwReply::VersionReply:
        appendLog(reply.versionText);
        return;
    // Short and ignored packets are dropped without a log line.
    case FwReply::TooShort:
    case FwReply::Ignored:
        return;
    }
}

void Update_Bin::on_pb_Connect_clicked()
{
    // On MQTT a running upload blocks reconnecting; on serial the upload gating is left to the
    // serial lock.
    if (chosenChannel() == Channel::Mqtt) {
        // A new connection would lose the requests of an upload under way.
        if (!refuseDuringUpload())
            connectBroker();
        return;
    }
    mainWindow->runSerialOperation(ui->pb_Connect, [this] {
        // An already open link changes neither the buttons nor the log.
        if (mainWindow->isDeviceLinkOpen())
            return;
        mainWindow->openDeviceLink();
        // Opening may fail; the buttons then stay as they were.
        if (!mainWindow->isDeviceLinkOpen())
            return;
        ui->pb_Connect->setEnabled(false);
        ui->pb_Disconnect->setEnabled(true);
        // Which device the page now talks to: the status bar says only that it connected. The
        // port as the link names it (the port object drops a leading /dev/ from a typed path).
        const DeviceLinkSettings link = parseDeviceLink(mainWindow->linkDialog()->linkString());
        appendLog(tr("串口已打开：%1，波特率 %2").arg(link.portName).arg(link.baudRate));
    });
}

void Update_Bin::connectBroker()
{
    // The id is checked before the config file is read, so a bad id is reported even when
    // config.ini is fine.
    const QString deviceId = ui->devesn->text();
    // A wildcard or a level in the id would subscribe to other controllers' requests.
    if (!isUsableDeviceId(deviceId)) {
        appendLog(tr("设备号无效：不能为空，不能含有“+”“#”“/”"));
        return;
    }
    // config.ini is read on every connect, so edits take effect without a restart.
    const QString path = mainWindow->programFolder().filePath(QStringLiteral("config.ini"));
    const BrokerSettings settings = BrokerSettings::read(path);
    if (settings.problem != BrokerSettings::Problem::None) {
        appendLog(brokerSettingsProblem(settings, QDir::toNativeSeparators(path)));
        return;
    }
    client->setHostName(settings.hostName);
    client->setPort(settings.port);
    // Each connection gets a fresh client id from m_clientId.
    client->setClientId(m_clientId.next());
    client->setCleanSession(true);
    client->setKeepAlive(settings.keepAliveSeconds);
    client->setAutoReconnect(true);
    client->setUsername(settings.userName);
    client->setPassword(settings.password);
    client->connectToHost();
    // Enabled as soon as the connect starts, before the connected signal arrives.
    ui->pb_Disconnect->setEnabled(true);
}

QString Update_Bin::brokerSettingsProblem(const BrokerSettings &settings, const QString &path) const
{
    // Each problem names the path; MissingKey and BadValue also name the key, and Unreadable and
    // BadValue add the value text.
    switch (settings.problem) {
    case BrokerSettings::Problem::NoFile:
        return tr("MQTT 错误：找不到配置文件 %1（其中须有 mqtt/hostname 和 mqtt/port）").arg(path);
    case BrokerSettings::Problem::Unreadable:
        return tr("MQTT 错误：无法读取配置文件 %1：%2").arg(path, settings.value);
    case BrokerSettings::Problem::FormatError:
        return tr("MQTT 错误：配置文件 %1 格式错误").arg(path);
    case BrokerSettings::Problem::MissingKey:
        return tr("MQTT 错误：配置文件 %1 缺少 %2").arg(path, settings.key);
    case BrokerSettings::Problem::BadValue:
        return tr("MQTT 错误：配置文件 %1 中 %2 的值“%3”无效")
            .arg(path, settings.key, settings.value);
    case BrokerSettings::Problem::None:
        break;
    }
    // Reached only for None, which connectBroker never passes here.
    return QString();
}

void Update_Bin::on_pb_Disconnect_clicked()
{
    if (chosenChannel() == Channel::Mqtt) {
        // A broker disconnect raises disconnected, and onDisconnected ends any MQTT upload.
        client->disconnectFromHost();
    } else if (!mainWindow->runSerialOperation(ui->pb_Disconnect, [this] {
                   if (mainWindow->isDeviceLinkOpen())
                       mainWindow->closeDeviceLink();
               })) {
        return;
    }
    // Whatever closed the link before (a data-logger command does), the page can connect again.
    ui->pb_Disconnect->setEnabled(false);
    ui->pb_Connect->setEnabled(true);
}

QString Update_Bin::chooseImage()
{
    // The chooser returns an empty path on cancel, which both open buttons ignore.
    return mainWindow->fileChooser()->openFileName(nullptr, QStringLiteral("update bin"), QString(),
                                                   QStringLiteral("bin Files (*.bin)"));
}

void Update_Bin::on_pb_openfile_clicked()
{
    const QString path = chooseImage();
    if (path.isEmpty())
        return;
    ui->filepath->setText(path);
    appendLog(tr("带升级文件路径：") + path);
    appendLog(tr("确保文件正确，错误升级bin文件将导致系统损坏"));
}

void Update_Bin::on_pb_openfile_vexmar_clicked()
{
    const QString path = chooseImage();
    // Unlike the APP path, this one is set without a log line.
    if (!path.isEmpty())
        ui->filepath_vexmar->setText(path);
}

QLineEdit *Update_Bin::pathField(const FirmwareUpload &upload) const
{
    return upload.image() == FirmwareImage::App ? ui->filepath : ui->filepath_vexmar;
}

QLineEdit *Update_Bin::versionField(const FirmwareUpload &upload) const
{
    return upload.image() == FirmwareImage::App ? ui->version : ui->version_vexmar;
}

QProgressBar *Update_Bin::progressBar(const FirmwareUpload &upload) const
{
    return upload.image() == FirmwareImage::App ? ui->progressBar : ui->progressBar_vexmar;
}

QString Update_Bin::imageName(const FirmwareUpload &upload) const
{
    return upload.image() == FirmwareImage::App ? QStringLiteral("APP") : QStringLiteral("Vexmar");
}

void Update_Bin::startUpload(FirmwareUpload &upload)
{
    runPageAction(updateButton(upload), [this, &upload] {
        const Channel channel = chosenChannel();
        // An empty packet means the start was refused, and beginUpload has already said why.
        const QByteArray packet = beginUpload(upload, channel);
        if (packet.isEmpty())
            return;
        // The file controls are locked from here until the upload ends.
        uploadStateChanged(upload);
        if (channel == Channel::Mqtt) {
            // The request wait was already started by uploadStateChanged above.
            publish(packet);
            return;
        }
        // The controller erases its flash before it asks for the first block.
        const int result = runSerialExchange(packet, FirmwareSerialExchange::startReplyMs);
        // A completed upload is no longer running, and nothing more is said.
        if (!upload.isRunning())
            return;
        // Reasons are checked in order: a quit's stop, a lost line, a failed write (result < 0),
        // and otherwise the controller fell silent.
        if (mainWindow->deviceJobStopRequested())
            endUnfinished(upload, tr("退出程序前停止"));
        else if (m_serialLineLost)
            endUnfinished(upload, tr("串口连接断开"));
        else if (result < 0)
            endUnfinished(upload, tr("串口写入失败"));
        else
            endUnfinished(upload, unrequestedText());
    });
}

QString Update_Bin::unrequestedText()
{
    // A controller that asks after the wait has not stopped asking: it is said which it was.
    const int lateMs = mainWindow->listenForLateAnswer();
    if (lateMs < 0)
        return tr("控制器%1毫秒内未请求数据").arg(m_serialEndWaitMs);
    return tr("控制器请求超时：等待%1毫秒，%2毫秒后才请求").arg(m_serialEndWaitMs).arg(lateMs);
}

QByteArray Update_Bin::beginUpload(FirmwareUpload &upload, Channel channel)
{
    const bool app = upload.image() == FirmwareImage::App;
    // The path field is read now; changing it afterwards does not affect the running upload.
    const FirmwareStart start = upload.start(pathField(upload)->text(), channel);
    switch (start.outcome) {
    case FirmwareStart::Outcome::Running:
        mainWindow->refuseForJob(updateButton(upload)->text());
        return QByteArray();
    case FirmwareStart::Outcome::CannotOpen:
        appendLog(start.error);
        return QByteArray();
    case FirmwareStart::Outcome::TooSmall:
        appendLog(tr("文件过小，请确认文件"));
        return QByteArray();
    case FirmwareStart::Outcome::TooLarge:
        appendLog(tr("文件过大，请确认文件"));
        return QByteArray();
    case FirmwareStart::Outcome::Started:
        break;
    }
    // Before the start packet: on the serial link the requests come while it is still sent.
    QProgressBar *bar = progressBar(upload);
    // QProgressBar takes int, so sizes above INT_MAX are clamped. For a 200000-byte image the
    // range is 0..200000.
    bar->setRange(0, int(qMin<qint64>(start.size, std::numeric_limits<int>::max())));
    bar->setValue(0);
    // The version in the start packet comes from the image's version field as typed.
    const quint16 version = FwPacket::versionField(versionField(upload)->text());
    const QByteArray packet = app ? FwPacket::appUpdateStart(version, start.size)
                                  : FwPacket::osUpdateStart(version, start.size);
    qDebug() << packet.toHex(' ');
    return packet;
}

void Update_Bin::endUnfinished(FirmwareUpload &upload, const QString &reason)
{
    // Stopped before the text is built, so the bytes and size given are where it stopped.
    upload.stop();
    const QString text = tr("%1 上传未完成（%2），停在 %3/%4 Byte")
                             .arg(imageName(upload), reason)
                             .arg(upload.sentBytes())
                             .arg(upload.size());
    appendLog(text);
    // The program quits next: where the upload stopped must be read before.
    if (mainWindow->deviceJobStopRequested())
        mainWindow->prompt()->information(mainWindow, tr("提示信息"), text);
    // Stops the request wait and releases the window's gating.
    uploadStateChanged(upload);
}

QString Update_Bin::unaskedText(const FirmwareUpload &upload, int requestIndex,
                                Channel channel) const
{
    const QPushButton *open
        = upload.image() == FirmwareImage::App ? ui->pb_openfile : ui->pb_openfile_vexmar;
    const QString channelName = channel == Channel::Mqtt ? QStringLiteral("MQTT") : tr("串口");
    // gapMs / 1000 is integer division, so a 1500 ms gap reads as 1 second.
    return tr("控制器经%1请求 %2 数据块（索引 %3），但%1上没有正在进行的 %2 上传，未作应答。"
              "要上传，请点击“%4”选择文件，再点击“%5”；间隔不超过 %6 秒的后续请求不再记录")
        .arg(channelName, imageName(upload), QString::number(requestIndex), open->text(),
             updateButton(upload)->text(), QString::number(RequestBurst::gapMs / 1000));
}

void Update_Bin::answerRequest(FirmwareUpload &upload, int requestIndex, Channel channel)
{
    const bool app = upload.image() == FirmwareImage::App;
    // The upload checks that the index follows on and that the channel matches the one it started
    // on.
    const FirmwareBlock block = upload.answer(requestIndex, channel);
    switch (block.outcome) {
    case FirmwareBlock::Outcome::NotContiguous:
        appendLog(app ? tr("APP返回包不连续") : tr("Vexmar返回包不连续"));
        return;
    case FirmwareBlock::Outcome::Ended:
        qCDebug(lcDevice) << imageName(upload) << "request" << requestIndex
                          << "ignored: no upload started by the user runs on that channel";
        // Firmware goes out only in the user's own upload, but a controller that asks by itself
        // (rebooted into its loader) must not wait unseen: said once a burst.
        if (upload.noteUnasked(RequestBurst::clockMs()))
            appendLog(unaskedText(upload, requestIndex, channel));
        return;
    case FirmwareBlock::Outcome::Complete:
        appendLog(app ? tr("APP 下载完成") : tr("Vexmar 下载完成"));
        // The upload has ended, so this stops its request wait.
        uploadStateChanged(upload);
        return;
    case FirmwareBlock::Outcome::Block:
        break;
    }
    const QByteArray packet = app ? FwPacket::appDataBlock(block.number, block.data)
                                  : FwPacket::osDataBlock(block.number, block.data);
    if (channel == Channel::Mqtt) {
        publish(packet);
        // The block just sent may have been the last; the wait restarts only while the upload
        // still runs.
        if (upload.isRunning())
            requestWait(upload)->start();
    } else if (m_serialExchange)
        m_serialExchange->answer(packet, FirmwareSerialExchange::replyMs);
    // Clamped to int like the range set in beginUpload.
    progressBar(upload)->setValue(
        int(qMin<qint64>(block.progress, std::numeric_limits<int>::max())));
    appendLog(QStringLiteral("%1 process:%2/%3 Byte")
                  .arg(imageName(upload))
                  .arg(block.progress)
                  .arg(block.size));
}

void Update_Bin::on_pb_update_clicked()
{
    startUpload(m_appUpload);
}

void Update_Bin::on_pb_update_vexmar_clicked()
{
    startUpload(m_osUpload);
}

void Update_Bin::on_pb_reboot_clicked()
{
    runPageAction(ui->pb_reboot, [this] {
        // The reboot packet carries the APP version field's current text.
        sendCommand(FwPacket::appReboot(FwPacket::versionField(ui->version->text())),
                    FirmwareSerialExchange::replyMs);
    });
}

void Update_Bin::on_pb_reboot_vexmar_clicked()
{
    runPageAction(ui->pb_reboot_vexmar, [this] {
        sendCommand(FwPacket::osReboot(FwPacket::versionField(ui->version_vexmar->text())),
                    FirmwareSerialExchange::replyMs);
    });
}

void Update_Bin::on_pb_version_clicked()
{
    runPageAction(ui->pb_version, [this] {
        // The version comes back as a VersionReply, which onReceived writes to the log.
        sendCommand(FwPacket::versionRequest(), FirmwareSerialExchange::replyMs);
    });
}
