#pragma once

#include <QWidget>

// The window's title bar: the program's name and its mark. Owned by its Qt parent.
class TTitleBar : public QWidget {
    Q_OBJECT

public:
    explicit TTitleBar(QWidget* AParent);
};
