#include "server/methods/Dedicated.h"
#include "server/methods/Dispatcher.h"
#include "server/methods/ledger/Actor.h"
#include "server/methods/ledger/Journal.h"
#include "server/methods/members/MembersMethods.h"
#include "server/store/Connection.h"
#include "server/store/Statement.h"

#include <QList>

namespace zd::server {

namespace {

// Far above the dialog's advice of 300K, far below the frame: an album of 12 fits one call.
constexpr qsizetype kMaxPhotoBytes = 2 * 1024 * 1024;
constexpr int kMaxAlbum = 12;
constexpr int kTitleWidth = 40;

struct Photo
{
    QByteArray bytes;
    QString title;
    QString description;
};

Photo checkedPhoto(Photo p, int position)
{
    const QString which = position > 0 ? QStringLiteral("第%1张照片").arg(position) : QStringLiteral("照片");
    if (p.bytes.size() > kMaxPhotoBytes)
        throw Refusal(which + QStringLiteral("太大（%1KB），每张照片不能超过%2KB，请缩小后再保存！")
                                  .arg(QString::number((p.bytes.size() + 1023) / 1024),
                                       QString::number(kMaxPhotoBytes / 1024)));
    p.title = p.title.trimmed();
    if (p.title.size() > kTitleWidth)
        throw Refusal(which + QStringLiteral("的标题超过%1个字符，请修改！").arg(kTitleWidth));
    return p;
}

// v1 is one picture's bytes (one photo appended), or a packet of the whole album (fields
// Member_Photo, Photo_Simple, Photo_Detailed) that replaces the stored photos: the new rows are
// written first and the old ones deleted after them, in the same transaction, so a failed save
// leaves the album as it was.
QList<Photo> readPhotos(CallArgs& args, bool& album)
{
    const QCborValue v1 = args.variant(QStringLiteral("v1"));
    album = v1.isMap();
    if (!album)
        return {checkedPhoto({v1.isByteArray() ? v1.toByteArray() : QByteArray(),
                              args.text(QStringLiteral("Tempjysm")), args.text(QStringLiteral("Tempxxsm"))},
                             0)};
    const PacketReader p(v1, QStringLiteral("会员照片"));
    if (p.rowCount() > kMaxAlbum)
        throw Refusal(QStringLiteral("最多只能保存12张照片！"));
    if (p.rowCount() > 0)
        p.requireFields({"Member_Photo", "Photo_Simple", "Photo_Detailed"});
    QList<Photo> photos;
    for (int r = 0; r < p.rowCount(); ++r)
        photos.append(checkedPhoto(
            {p.blob(r, "Member_Photo"), p.text(r, "Photo_Simple"), p.text(r, "Photo_Detailed")}, r + 1));
    return photos;
}

QCborValue updateImage(CallContext& context, CallArgs& args)
{
    return runDedicated(
        context, args, {.failureLead = QStringLiteral("会员照片保存失败")}, [&](DedicatedCall& call) {
            const Actor actor = actorOf(call);
            actor.requireAny({{RightGroup::M_Consume, 1},
                              {RightGroup::M_Consume, 2},
                              {RightGroup::Member, 1},
                              {RightGroup::Member, 2},
                              {RightGroup::Member, 6}});
            const QString memberId = args.text(QStringLiteral("Member_id")).trimmed();
            if (!findMember(call.db(), memberId))
                throw Refusal(QStringLiteral("会员“") + memberId + QStringLiteral("”不存在！"));
            bool album = false;
            const QList<Photo> photos = readPhotos(args, album);

            // An empty album leaves the stored photos alone, as saving a member without photos does.
            if (photos.isEmpty())
                return int(ResultCode::Ok);
            store::Connection& db = call.db();
            store::Connection::ServerScope server(db);
            const auto one = [&](const char* sql) {
                return store::queryValue(db, QString::fromLatin1(sql), {memberId}, 0).toLongLong();
            };
            const qint64 lastOld = one("SELECT ifnull(max(id), 0) FROM Member_Photo WHERE Member_ID = ?");
            if (!album && one("SELECT count(*) FROM Member_Photo WHERE Member_ID = ?") >= kMaxAlbum)
                throw Refusal(QStringLiteral("最多只能添加12张照片！"));
            for (const Photo& p : photos)
                store::execute(
                    db,
                    QStringLiteral("INSERT INTO Member_Photo (Member_ID, Member_Photo, Photo_Simple, "
                                   "Photo_Detailed) VALUES (?, ?, ?, ?)"),
                    {memberId, p.bytes, p.title, p.description});
            if (album)
                store::execute(db, QStringLiteral("DELETE FROM Member_Photo WHERE Member_ID = ? AND id <= ?"),
                               {memberId, lastOld});
            return int(ResultCode::Ok);
        });
}

} // namespace

void registerMemberPhotoMethods(Dispatcher& d)
{
    d.handle(MethodId::Update_Image, updateImage);
}

} // namespace zd::server
