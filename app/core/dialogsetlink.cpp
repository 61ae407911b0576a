/*
 * Edits the link to a device, either a serial port with its line settings or a network address and
 * port, and hands the fields to a LinkString (m_link), which builds the link string and reads and
 * writes the settings file. formFields() copies the form into m_link before each load, project
 * link or OK, and showFields() puts m_link's fields back into the form. The radio buttons switch
 * m_link's mode and which fields can be edited. linkChanged is emitted only after OK or
 * linkParameter changes the mode or the string, and while held the fields are disabled and OK
 * closes without storing.
 */
#include "dialogsetlink.h"

#include "ui_dialogsetlink.h"

#include <QDebug>
#include <QIntValidator>
#include <QLabel>
#include <QSerialPortInfo>
#include <QSettings>

namespace {

// Selects the item showing text; a text the list does not offer leaves the selection alone.
void selectText(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

// Port names as QSerialPortInfo gives them, without a path; this is the default PortLister.
QStringList DialogSetLink::systemPorts()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names << info.portName();
    return names;
}

DialogSetLink::DialogSetLink(const QString &settingsPath, PortLister ports, QWidget *parent)
    : WindowDialog(parent)
    , ui(new Ui::DialogSetLink)
    , m_settingsPath(settingsPath)
    , m_ports(std::move(ports))
{
    ui->setupUi(this);
    setWindowTitle(tr("通信设置"));
    resize(520, 250);
    // Pseudo-terminals and some adapters are not listed by the system, so names can be typed.
    ui->comboBox_comx->setInsertPolicy(QComboBox::NoInsert);
    // Empty text and 0 both fail hasAcceptableInput, so a network link with a blank port keeps OK
    // disabled.
    ui->lineEdit_port->setValidator(new QIntValidator(1, 65535, ui->lineEdit_port));
    connect(ui->lineEdit_port, &QLineEdit::textChanged, this, &DialogSetLink::updateOkButton);
    connect(ui->radioButton_com, &QRadioButton::toggled, this, &DialogSetLink::combtnToggled);
    connect(ui->radioButton_net, &QRadioButton::toggled, this, &DialogSetLink::netbtnToggled);
    // Checking it runs combtnToggled, which fills the port list.
    ui->radioButton_com->setChecked(true);
    m_heldNote = new QLabel(this);
    m_heldNote->setObjectName(QStringLiteral("label_held"));
    m_heldNote->setWordWrap(true);
    m_heldNote->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    m_heldNote->setVisible(false);
    // count() - 1 puts the note just before the layout's last item.
    ui->verticalLayout->insertWidget(ui->verticalLayout->count() - 1, m_heldNote);
}

DialogSetLink::~DialogSetLink()
{
    delete ui;
}

void DialogSetLink::refreshPorts()
{
    // A typed or chosen name survives the refresh even when the system does not list it.
    const QString current = ui->comboBox_comx->currentText();
    ui->comboBox_comx->clear();
    // With no lister set, the list is emptied and only the remembered name comes back.
    ui->comboBox_comx->addItems(m_ports ? m_ports() : QStringList());
    if (!current.isEmpty())
        showPort(current);
}

QStringList DialogSetLink::portNames() const
{
    QStringList names;
    for (int i = 0; i < ui->comboBox_comx->count(); ++i)
        names << ui->comboBox_comx->itemText(i);
    if (names.isEmpty())
        qDebug() << "ComboBox为空!";
    return names;
}

void DialogSetLink::loadSettings(bool fileExists)
{
    QSettings settings(m_settingsPath, QSettings::IniFormat);
    // The form is copied into m_link first, so m_link.loadSettings starts from what the form
    // shows.
    m_link.setFields(formFields());
    QStringList listed;
    for (int i = 0; i < ui->comboBox_comx->count(); ++i)
        listed << ui->comboBox_comx->itemText(i);
    // m_link gets the port box's items as they stand after the last refresh.
    m_link.loadSettings(settings, fileExists, listed);
    if (fileExists)
        showFields(m_link.fields());
}

void DialogSetLink::setLinkMode(const QString &mode)
{
    if (mode == QLatin1String("com"))
        ui->radioButton_com->setChecked(true);
    else if (mode == QLatin1String("net"))
        ui->radioButton_net->setChecked(true);
}

void DialogSetLink::linkParameter(const QString &stored)
{
    // Mode and string are taken before the load so noteLinkChange can compare; a project naming
    // the same port and settings emits nothing.
    const QString modeBefore = m_link.mode();
    const QString textBefore = m_link.text();
    m_link.setFields(formFields());
    m_link.linkParameter(stored);
    showFields(m_link.fields());
    noteLinkChange(modeBefore, textBefore);
}

void DialogSetLink::noteLinkChange(const QString &modeBefore, const QString &textBefore)
{
    if (m_link.mode() != modeBefore || m_link.text() != textBefore)
        emit linkChanged();
}

void DialogSetLink::setHeld(bool held)
{
    m_held = held;
    ui->radioButton_com->setEnabled(!held);
    ui->radioButton_net->setEnabled(!held);
    // The groups hold every field; each field keeps its own state for when they open again.
    ui->groupBox->setEnabled(!held);
    ui->groupBox_2->setEnabled(!held);
    showHeldNote();
    updateOkButton();
}

void DialogSetLink::showHeldNote()
{
    m_heldNote->setText(
        tr("监视正在使用上面的连接，不能更改。请先点击“停止监视”，再更改通信设置。"));
    m_heldNote->setVisible(m_held);
}

void DialogSetLink::combtnToggled(bool checked)
{
    // Checking the other radio button also sends toggled(false) here; only the checked button
    // acts.
    if (!checked)
        return;
    // The list is refreshed each time serial is chosen, so ports plugged in since then show up.
    refreshPorts();
    m_link.setLinkMode(QStringLiteral("com"));
    setSerialFieldsEnabled(true);
}

void DialogSetLink::netbtnToggled(bool checked)
{
    if (!checked)
        return;
    // The mode is set before setSerialFieldsEnabled, whose updateOkButton reads m_link.mode().
    m_link.setLinkMode(QStringLiteral("net"));
    setSerialFieldsEnabled(false);
}

void DialogSetLink::setSerialFieldsEnabled(bool serial)
{
    ui->lineEdit_ip->setEnabled(!serial);
    ui->lineEdit_port->setEnabled(!serial);
    for (QComboBox *combo : {ui->comboBox_comx, ui->comboBox_baud, ui->comboBox_databit,
                             ui->comboBox_stopbit, ui->comboBox_Parity})
        combo->setEnabled(serial);
    updateOkButton();
}

void DialogSetLink::updateOkButton()
{
    // A network link needs a port from 1 to 65535; anything else cannot reach a device.
    const bool network = m_link.mode() == QLatin1String("net");
    // With net and port "0" or empty, OK is disabled; with com, OK is enabled whatever the port
    // text says; held disables it in both modes.
    ui->pushButton_ok->setEnabled(!m_held && (!network || ui->lineEdit_port->hasAcceptableInput()));
}

void DialogSetLink::on_pushButton_ok_clicked()
{
    // Monitoring polls over the link it connected with; a link stored meanwhile would be named
    // by the settings and a saved project while another controller is polled and written.
    if (m_held) {
        close();
        return;
    }
    // Taken before confirm so that linkChanged fires only for a real change.
    const QString modeBefore = m_link.mode();
    const QString textBefore = m_link.text();
    {
        // The braces end QSettings, which writes its pending changes when destroyed, before
        // close() and linkChanged.
        QSettings settings(m_settingsPath, QSettings::IniFormat);
        m_link.setFields(formFields());
        m_link.confirm(settings);
    }
    close();
    noteLinkChange(modeBefore, textBefore);
}

void DialogSetLink::on_pushButton_cancel_clicked()
{
    close();
}

LinkFields DialogSetLink::formFields() const
{
    LinkFields fields;
    // currentText includes a name typed into the port box, whether or not the list offers it.
    fields.portName = ui->comboBox_comx->currentText();
    fields.baudRate = ui->comboBox_baud->currentText();
    fields.dataBits = ui->comboBox_databit->currentText();
    fields.stopBits = ui->comboBox_stopbit->currentText();
    fields.parity = ui->comboBox_Parity->currentText();
    fields.ip = ui->lineEdit_ip->text();
    fields.port = ui->lineEdit_port->text();
    return fields;
}

void DialogSetLink::showFields(const LinkFields &fields)
{
    // The port goes through showPort, which types in a name the list lacks; the other combos keep
    // their selection for a text they do not offer.
    showPort(fields.portName);
    selectText(ui->comboBox_baud, fields.baudRate);
    selectText(ui->comboBox_databit, fields.dataBits);
    selectText(ui->comboBox_stopbit, fields.stopBits);
    selectText(ui->comboBox_Parity, fields.parity);
    ui->lineEdit_ip->setText(fields.ip);
    ui->lineEdit_port->setText(fields.port);
}

void DialogSetLink::showPort(const QString &name)
{
    const int index = ui->comboBox_comx->findText(name);
    if (index >= 0)
        ui->comboBox_comx->setCurrentIndex(index);
    else
        ui->comboBox_comx->setEditText(name);
}

void DialogSetLink::retranslate()
{
    ui->retranslateUi(this);
    setWindowTitle(tr("通信设置"));
    // m_heldNote is made at the end of the constructor, so a retranslate before that finds it
    // null.
    if (m_heldNote)
        showHeldNote();
}
