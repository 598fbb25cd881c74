-- Dorvex database, standard edition (SQLite / SQLCipher). Amounts are DECIMAL(19,4) (numeric affinity);
-- dates are ISO text: yyyy-MM-dd, and yyyy-MM-dd HH:mm:ss for a moment.
CREATE TABLE Sale (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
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
  Detail TEXT,
  CreateDate DATE NOT NULL,
  FinishFlag CHAR(1) NOT NULL DEFAULT '0',
  StationID INTEGER NOT NULL DEFAULT 1
);
-- Every search by state, customer or delivery man also narrows by date within its index. Open orders are a
-- small part of the table and booked ones nearly all of it: with the state alone an engine that knows nothing
-- of that spread walks the index over the whole table when a date is what selects.
-- The date index carries the amounts that the period reports sum, so that a report over years reads the index
-- alone and not the rows of the orders.
CREATE INDEX IX_Sale_CreateDate ON Sale(CreateDate, TotalAmount, TotalMoney, TotalContainer, InContainer, InMoney, TransferFee);
CREATE INDEX IX_Sale_FinishFlag_CreateDate ON Sale(FinishFlag, CreateDate);
CREATE INDEX IX_Sale_CustomerID_CreateDate ON Sale(CustomerID, CreateDate);
CREATE INDEX IX_Sale_SenderID_CreateDate ON Sale(SenderID, CreateDate);

CREATE TABLE Sale_Detail (
  SaleID INTEGER NOT NULL,
  ProductID INTEGER NOT NULL DEFAULT 0,
  Price DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  MyMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  IsContainer CHAR(1) NOT NULL DEFAULT '0'
);
CREATE INDEX IX_Sale_Detail_SaleID ON Sale_Detail(SaleID);

CREATE TABLE Customer (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(50),
  Account INTEGER NOT NULL DEFAULT 0,
  Address VARCHAR(200),
  Phone VARCHAR(50),
  Detail TEXT,
  CustType INTEGER NOT NULL DEFAULT 0,
  Status CHAR(1) NOT NULL DEFAULT '1',
  UserID INTEGER NOT NULL DEFAULT 0,
  CreateDate DATE,
  StationID INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX IX_Customer_Address ON Customer(Address);
CREATE INDEX IX_Customer_Phone ON Customer(Phone);
CREATE INDEX IX_Customer_Account ON Customer(Account);
-- One customer per address: the address without blanks at its ends (the form the program stores and compares).
CREATE UNIQUE INDEX UX_Customer_AddressKey ON Customer(trim(Address, char(32, 9, 160, 12288)));

CREATE TABLE Product (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  name VARCHAR(50),
  unit VARCHAR(50),
  detail TEXT,
  IsDefault CHAR(1) NOT NULL DEFAULT '0',
  status CHAR(1) NOT NULL DEFAULT '1',
  IsContainer CHAR(1) NOT NULL DEFAULT '0',
  ContainerID INTEGER NOT NULL DEFAULT 0,
  price DECIMAL(19,4) NOT NULL DEFAULT 0
);

CREATE TABLE Sender (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  name VARCHAR(50),
  phone VARCHAR(50),
  detail TEXT,
  status CHAR(1) NOT NULL DEFAULT '1',
  price DECIMAL(19,4) NOT NULL DEFAULT 0,
  StationID INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE Station (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(50),
  Status CHAR(1) NOT NULL DEFAULT '1'
);

CREATE TABLE SysUser (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  name VARCHAR(50),
  pwd VARCHAR(255),
  rolestring VARCHAR(20),
  detail TEXT,
  status CHAR(1) NOT NULL DEFAULT '1',
  StationID INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE SysValue (
  Name VARCHAR(50) NOT NULL,
  myValue TEXT
);
CREATE INDEX IX_SysValue_Name ON SysValue(Name);

CREATE TABLE Store (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PaperID VARCHAR(50),
  CreateDate DATE,
  TotalAmount DECIMAL(19,4) NOT NULL DEFAULT 0,
  TotalMoney DECIMAL(19,4) NOT NULL DEFAULT 0,
  Detail TEXT,
  UserID INTEGER NOT NULL DEFAULT 0,
  Direction CHAR(1) NOT NULL DEFAULT '0',
  HandInput CHAR(1) NOT NULL DEFAULT '1',
  FinishFlag CHAR(1) NOT NULL DEFAULT '0',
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
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PhoneNumber VARCHAR(50),
  CreateDate DATETIME
);
CREATE INDEX IX_Call_CreateDate ON Call(CreateDate);

-- First rows: the administrator (empty password, all eight rights) and the one station.
INSERT INTO Station(Name, Status) VALUES ('总站', '1');
INSERT INTO SysUser(name, pwd, rolestring, detail, status, StationID)
  VALUES ('管理员', '', '11111111', '系统管理员', '1', 1);
