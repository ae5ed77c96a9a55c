#pragma once

#include <QRandomGenerator>
#include <QString>

// n Chinese characters of the kind dealers' names, addresses and buyers hold.
inline QString chineseText(QRandomGenerator& random, int n)
{
    static const QString pool = QString::fromUtf16(
        u"昆明华丰汽车销售有限公司长江路号张王李赵刘陈杨黄吴周徐孙马朱胡郭何高林罗郑梁谢宋唐"
        "许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方");
    QString s;
    for (int i = 0; i < n; ++i)
        s += pool[random.bounded(static_cast<int>(pool.size()))];
    return s;
}
