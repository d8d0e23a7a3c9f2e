#pragma once
// Rows of lbCategories: alternating blue bands, the category icon and the name in black;
// the selected row adds a frame and a bold name.

#include <QIcon>
#include <QStyledItemDelegate>

namespace kalmora {

class CategoryRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kIconSize = 16;
    static constexpr int kRowHeight = 20;

    explicit CategoryRowDelegate(QObject* parent = nullptr);
    static QColor rowColor(int row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QIcon icon_;
};

} // namespace kalmora
