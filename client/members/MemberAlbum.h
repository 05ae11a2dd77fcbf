#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;

// One photo of an album: the bytes as loaded (their own format), the picture read from them.
struct AlbumPhoto
{
    QByteArray bytes;
    QImage image;
    QString title;
    QString description;
};

// The strip of photo frames that the editor's album and the viewer share: frames at fixed places
// in a horizontally scrolling box, the selected one drawn red.
class PhotoStrip : public QWidget
{
    Q_OBJECT
public:
    // `origin`: the first frame's place; the picture and the title are placed from it as given.
    PhotoStrip(QPoint frameOrigin, QPoint pictureOrigin, QPoint titleOrigin, QWidget* parent = nullptr);

    void setPhotos(const QList<AlbumPhoto>& photos);
    void select(int index);
    int selected() const { return m_selected; }
    int count() const { return int(m_frames.size()); }
    QFrame* frame(int index) const { return m_frames.at(index); }
    QScrollArea* area() const { return m_area; }

signals:
    void clicked(int index);
    void doubleClicked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint m_frameOrigin, m_pictureOrigin, m_titleOrigin;
    QScrollArea* m_area;
    QWidget* m_content;
    QList<QFrame*> m_frames;
    QList<QLabel*> m_pictures;
    int m_selected = -1;
};

// The page "会员照片" of the member editor: up to 12 photos added, changed and deleted here and
// saved with the member.
class MemberAlbum : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxPhotos = 12;

    explicit MemberAlbum(QWidget* editor);

    void addPhoto();
    void modifyPhoto();
    void deletePhoto();
    // "显示会员照片" ticked: the member's stored photos appended, up to 12.
    bool loadStored(const QString& memberId);
    void clear();
    // Save_Image: with at least one photo, the album replaces the stored photos in one call, and
    // with SavePhoto the bytes are copied to "MemberPhoto". Failures end it silently.
    bool saveAlbum(const QString& memberId);

    const QList<AlbumPhoto>& photos() const { return m_photos; }
    int selected() const { return Strip->selected(); }

    QPushButton* Button1; // 添加
    QPushButton* Button2; // 修改
    QPushButton* Button3; // 删除
    QCheckBox* CheckBox1; // 显示会员照片
    PhotoStrip* Strip;
    QFrame* Panel1; // the progress panel
    QLabel* Panel1Text;
    QProgressBar* ProgressBar1;

private:
    void refresh(int select);
    QString memberId() const;

    QWidget* m_editor;
    QList<AlbumPhoto> m_photos;
};

// The local copy of a photo, "MemberPhoto/<card>_<n>.jpg"; empty when the card number cannot be
// part of a file name (a separator, "..", a character Windows refuses).
QString localPhotoPath(const QString& folder, const QString& memberId, int position);

// The member's stored photos in the order the server keeps them.
QString memberPhotosSql(const QString& memberId);
