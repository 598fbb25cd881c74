-- Dorvex database on SQL Server (network edition). Create the database first: CREATE DATABASE Dorvex;
-- then run this file in it as UTF-8 (it starts with a UTF-8 byte-order mark; -f 65001 names the code page
-- for sqlcmd versions that ignore it): sqlcmd -d Dorvex -f 65001 -i sql/sqlserver.sql
CREATE TABLE Sale (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  CustomerID INTEGER NOT NULL DEFAULT 0,
  SenderID INTEGER NOT NULL DEFAULT 0,
  UserID INTEGER NOT NULL DEFAULT 0,
  TotalAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  TotalMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  TotalContainer DECIMAL(19,4) NOT NULL DEFAULT 0,
  OutAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  InMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  InContainer DECIMAL(19,4) NOT NULL DEFAULT 0,
  TransferFee DECIMAL(19,4) NOT NULL DEFAULT 0,
  Detail NVARCHAR(MAX),
  CreateDate DATE NOT NULL,
  FinishFlag NCHAR(1) NOT NULL DEFAULT '0',
  StationID INTEGER NOT NULL DEFAULT 1
);
-- Every search by state, customer or delivery man also narrows by date within its index. Open orders are a
-- small part of the table and booked ones nearly all of it: with the state alone an engine that knows nothing
-- of that spread walks the index over the whole table when a date is what selects.
-- The date index carries the amounts that the period reports sum, so that a report over years reads the index
-- alone and not the rows of the orders.
CREATE INDEX IX_Sale_CreateDate ON Sale(CreateDate) INCLUDE (TotalAmount, TotalMoney, TotalContainer, InContainer, InMoney, TransferFee);
CREATE INDEX IX_Sale_FinishFlag_CreateDate ON Sale(FinishFlag, CreateDate);
CREATE INDEX IX_Sale_CustomerID_CreateDate ON Sale(CustomerID, CreateDate);
CREATE INDEX IX_Sale_SenderID_CreateDate ON Sale(SenderID, CreateDate);

CREATE TABLE Sale_Detail (
  SaleID INTEGER NOT NULL,
  ProductID INTEGER NOT NULL DEFAULT 0,
  Price DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  IsContainer NCHAR(1) NOT NULL DEFAULT '0'
);
CREATE INDEX IX_Sale_Detail_SaleID ON Sale_Detail(SaleID);

CREATE TABLE Customer (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  Name NVARCHAR(50),
  Account INTEGER NOT NULL DEFAULT 0,
  Address NVARCHAR(200),
  Phone NVARCHAR(50),
  Detail NVARCHAR(MAX),
  CustType INTEGER NOT NULL DEFAULT 0,
  Status NCHAR(1) NOT NULL DEFAULT '1',
  UserID INTEGER NOT NULL DEFAULT 0,
  CreateDate DATE,
  StationID INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_Customer_Address ON Customer(Address);
CREATE INDEX IX_Customer_Phone ON Customer(Phone);
CREATE INDEX IX_Customer_Account ON Customer(Account);

CREATE TABLE Product (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  name NVARCHAR(50),
  unit NVARCHAR(50),
  detail NVARCHAR(MAX),
  IsDefault NCHAR(1) NOT NULL DEFAULT '0',
  status NCHAR(1) NOT NULL DEFAULT '1',
  IsContainer NCHAR(1) NOT NULL DEFAULT '0',
  ContainerID INTEGER NOT NULL DEFAULT 0,
  price DECIMAL(19,4) NOT NULL DEFAULT 0
);

CREATE TABLE Sender (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  name NVARCHAR(50),
  phone NVARCHAR(50),
  detail NVARCHAR(MAX),
  status NCHAR(1) NOT NULL DEFAULT '1',
  price DECIMAL(19,4) NOT NULL DEFAULT 0,
  StationID INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE Station (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  Name NVARCHAR(50),
  Status NCHAR(1) NOT NULL DEFAULT '1'
);

CREATE TABLE SysUser (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  name NVARCHAR(50),
  pwd NVARCHAR(255),
  rolestring NVARCHAR(20),
  detail NVARCHAR(MAX),
  status NCHAR(1) NOT NULL DEFAULT '1',
  StationID INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE SysValue (
  Name NVARCHAR(50) NOT NULL,
  myValue NVARCHAR(MAX)
);
CREATE INDEX IX_SysValue_Name ON SysValue(Name);

CREATE TABLE Store (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  PaperID NVARCHAR(50),
  CreateDate DATE,
  TotalAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  TotalMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  Detail NVARCHAR(MAX),
  UserID INTEGER NOT NULL DEFAULT 0,
  Direction NCHAR(1) NOT NULL DEFAULT '0',
  HandInput NCHAR(1) NOT NULL DEFAULT '1',
  FinishFlag NCHAR(1) NOT NULL DEFAULT '0',
  StationID INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_Store_CreateDate ON Store(CreateDate);
CREATE INDEX IX_Store_FinishFlag_CreateDate ON Store(FinishFlag, CreateDate);

CREATE TABLE Store_Detail (
  StoreID INTEGER NOT NULL,
  ProductID INTEGER NOT NULL DEFAULT 0,
  Price DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyMoney DECIMAL(19,4) NOT NULL DEFAULT 0
);
CREATE INDEX IX_Store_Detail_StoreID ON Store_Detail(StoreID);

CREATE TABLE Call (
  ID INT IDENTITY(1,1) PRIMARY KEY,
  PhoneNumber NVARCHAR(50),
  CreateDate DATETIME2(0)
);
CREATE INDEX IX_Call_CreateDate ON Call(CreateDate);

-- First rows: the administrator (empty password, all eight rights) and the one station.
INSERT INTO Station(Name, Status) VALUES (N'总站', N'1');
INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID)
  VALUES (N'管理员', N'', N'11111111', N'系统管理员', N'1', 1);
