#pragma once

#include <QDialog>
#include <QPointer>

#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QThread;
class UpDownControl;
struct AccountTestReport;

// The configuration dialog: shows the stored configuration, checks the input,
// saves "mr.cfg" and adds or removes the autostart entry. Created hidden once
// and always shown modally; the result is Accepted only after a save.
class TForm2 : public QDialog
{
    Q_OBJECT

public:
    explicit TForm2(QWidget* parent = nullptr);
    // Leaves an account test still running to end on its own: never waits.
    ~TForm2() override;

    // Fills the controls from "mr.cfg" and the settings file when the file exists; runs at every
    // showing.
    void FormShow();
    // OK: checks the fields in order, saves and closes; or reports the first
    // blank field, puts the focus on it and stays open.
    void BitBtn1Click();
    // Cancel: closes without saving.
    void BitBtn2Click();
    // Test: tries the database account as typed, off this thread; the report
    // comes in a message box. Saves nothing.
    void BitBtn3Click();
    bool AccountTestRunning() const;

    // The folder that holds the autostart entry; the user's own by default.
    const std::string& AutostartFolder() const { return autostartFolder_; }
    void SetAutostartFolder(const std::string& folder) { autostartFolder_ = folder; }

    // MaskEdit1's text as the field holds it: a space in each unfilled position.
    std::string PortFieldText() const;

    QGroupBox* GroupBox3;
    QLabel* Label1;
    QLineEdit* Edit1; // Mantis user name

    QGroupBox* GroupBox4;
    QLabel* Label6;
    QLineEdit* Edit6; // the percentage; stepped only by UpDown1
    UpDownControl* UpDown1;

    QGroupBox* GroupBox1;
    QLabel* Label2;
    QLineEdit* Edit2; // database user
    QLabel* Label3;
    QLineEdit* Edit3; // database password
    QLabel* Label4;
    QLineEdit* Edit4; // database server
    QLabel* Label5;
    QLineEdit* Edit5; // database name
    QLabel* Label7;
    QLineEdit* MaskEdit1; // database port, up to five digits
    QLabel* Label12;      // where the password's key is kept

    QGroupBox* GroupBox2;
    QCheckBox* CheckBox1;
    QCheckBox* CheckBox2;
    QCheckBox* CheckBox3;

    QPushButton* BitBtn3; // tests the database account
    QLabel* Label10;      // when database settings take effect

    // The tracker's web pages and the way new recommendations are told.
    QGroupBox* GroupBox5;
    QLabel* Label8;
    QLineEdit* Edit7; // the tracker's web address
    QCheckBox* CheckBox4;

    // How the link to the database is protected: the mode, and the authorities
    // the verified mode trusts (enabled only for it; empty: the system's).
    QGroupBox* GroupBox6;
    QLabel* Label9;
    QComboBox* ComboBox1;
    QLabel* Label11;
    QLineEdit* Edit8;
    QLabel* Label13; // when the link's settings take effect

    // Which way the tracker is read: the database account above, or the
    // tracker's web address with an API token (typed or pasted, shown as
    // dots); when the choice takes effect, and whether the token would
    // travel in clear.
    QGroupBox* GroupBox7;
    QLabel* Label14;
    QComboBox* ComboBox2;
    QLabel* Label15;
    QLineEdit* Edit9; // the API token
    QLabel* Label16;
    // Whether the web address with the token is chosen.
    bool ReadsThroughWebAddress() const;

    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image3;
    QLabel* Image4;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* MakeEdit(QWidget* box, int left, int top, int width);
    QLabel* MakeLabel(QWidget* box, const QString& text, int left, int top);
    QLabel* MakePicture(int number, int left, int top, int width, int height, bool stretched);
    // What a screen reader says of each field: its label, made its buddy.
    void NameFieldsForScreenReaders();

    void AccountTestEnded(const AccountTestReport& report);
    // Test for the web address: the token checked with the tracker, off this thread.
    void TestApiToken();
    // The note beside the choice: when it applies, and a token in clear.
    void ShowSourceNote();

    std::string autostartFolder_;
    QPointer<QThread> accountTest_;
};

// The one configuration dialog of the program; made at start-up.
extern TForm2* Form2;
