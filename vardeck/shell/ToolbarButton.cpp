#include "shell/ToolbarButton.h"

using namespace Qt::Literals::StringLiterals;

const QList<ToolbarButtonInfo>& toolbarButtons()
{
    using B = ToolbarButton;
    using G = ButtonPictures::Glyph;
    // Desktop convention where there is one. No key a text box binds on this
    // platform (Ctrl+D deletes, Ctrl+E ends the line there); Alt+S saves as it
    // does in the dealer editor.
    // clang-format off
    static const QList<ToolbarButtonInfo> table = {
        // id          objectName      label      glyph        left   tip                                   keys
        { B::Import,  u"Image1"_s,   u"导入"_s, G::Import,    120, u"导入开票软件的备份文件"_s,     {QKeySequence(u"Ctrl+O"_s)} },
        { B::Fetch,   u"Image11"_s,  u"获取"_s, G::Fetch,    1170, u"从开票软件的数据库获取发票"_s, {QKeySequence(u"Ctrl+G"_s)} },
        { B::Save,    u"Image2"_s,   u"保存"_s, G::Save,     2310, u"保存窗口中的申报信息"_s,       {QKeySequence(u"Ctrl+S"_s), QKeySequence(u"Alt+S"_s)} },
        { B::Modify,  u"Image3"_s,   u"修改"_s, G::Modify,   3420, u"修改当前的申报信息"_s,         {QKeySequence(u"Ctrl+M"_s)} },
        { B::Delete,  u"Image4"_s,   u"删除"_s, G::Delete,   4530, u"删除当前的申报信息"_s,         {QKeySequence(u"Ctrl+Shift+D"_s)} },
        { B::Refresh, u"Image5"_s,   u"刷新"_s, G::Refresh,  5640, u"重新读取申报列表"_s,           {QKeySequence(u"F5"_s)} },
        { B::Clear,   u"Image8"_s,   u"清空"_s, G::Clear,    6720, u"清空窗口，填写新的申报"_s,     {QKeySequence(u"Ctrl+N"_s)} },
        { B::Print,   u"Image100"_s, u"打印"_s, G::Print,    7860, u"打印申报表和填表说明"_s,       {QKeySequence(u"Ctrl+P"_s)} },
        { B::Export,  u"Image6"_s,   u"导出"_s, G::Export,   8970, u"导出接口文件"_s,               {QKeySequence(u"Ctrl+Shift+E"_s)} },
        { B::Help,    u"Image9"_s,   u"帮助"_s, G::Help,    10080, u"打开帮助"_s,                   {QKeySequence(u"F1"_s)} },
    };
    // clang-format on
    return table;
}
