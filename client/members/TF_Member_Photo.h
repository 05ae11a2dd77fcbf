#pragma once

#include "client/members/MemberAlbum.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "查看会员照片": a member's stored photos as thumbnails, the chosen one large with its title and
// description; a double-click on the large picture shows it at full size.
class TF_Member_Photo : public QDialog
{
    Q_OBJECT
public:
    explicit TF_Member_Photo(QWidget* parent = nullptr);

    // The member's photos; false when the query failed or he has none.
    bool load(const QString& memberId);
    void choose(int index);
    // TF_Image of the large picture.
    void showFullSize();

    const QList<AlbumPhoto>& photos() const { return m_photos; }

    PhotoStrip* Strip;
    QLabel* Image1;
    QLineEdit* Edit1;      // 简要说明
    QPlainTextEdit* Memo1; // 详细说明

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<AlbumPhoto> m_photos;
};
