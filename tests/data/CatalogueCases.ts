<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- What lupdate and Qt Linguist may write into a .ts file, for
     Catalogue_test: each message's source says what it holds. -->
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>Zeta</name>
    <message>
        <source>同じ文</source>
        <translation>Same text, last context</translation>
    </message>
</context>
<context>
    <name>Cases</name>
    <message>
        <source>&apos;%1&apos; と &quot;%2&quot; &lt;&amp;&gt;</source>
        <translation>&apos;%1&apos; and &quot;%2&quot; &lt;&amp;&gt;</translation>
    </message>
    <message>
        <source>一行目
二行目</source>
        <translation>First line
second line</translation>
    </message>
    <message>
        <source>全角&#x3000;空白と	タブ</source>
        <translation>Wide&#x3000;space and	tab</translation>
    </message>
    <message>
        <source>制御文字<byte value="x1b"/>と復帰<byte value="xd"/></source>
        <translation>control<byte value="x1b"/>and return<byte value="xd"/></translation>
    </message>
    <message>
        <source>C:\フォルダ\ファイル.wav</source>
        <translation>C:\folder\file.wav</translation>
    </message>
    <message>
        <source>訳しかけ</source>
        <translation type="unfinished">Half translated</translation>
    </message>
    <message>
        <source>未訳</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>空の訳</source>
        <translation></translation>
    </message>
    <message>
        <source>廃止</source>
        <translation type="obsolete">Obsolete</translation>
    </message>
    <message>
        <source>消えた文</source>
        <translation type="vanished">Vanished</translation>
    </message>
    <message numerus="yes">
        <source>%n 個</source>
        <translation>
            <numerusform>%n piece</numerusform>
            <numerusform>%n pieces</numerusform>
        </translation>
    </message>
    <message>
        <source>区別</source>
        <comment>menu</comment>
        <translation>Disambiguated</translation>
    </message>
    <message>
        <source>同じ文</source>
        <translation>Same text, first context</translation>
    </message>
</context>
<context>
    <name>Cases</name>
    <message>
        <source>二つ目の同名の文脈</source>
        <translation>A second context of the same name</translation>
    </message>
</context>
</TS>
